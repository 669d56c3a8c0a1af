/*
 * Construction and destruction are defined here, where LabSampler is complete.
 */
#include "engine/app/LXAppDevelop.h"

#include "engine/develop/LabSampler.h"

LXAppDevelop::LXAppDevelop()
    : m_cameraLuts(std::make_unique<LXlutBlock>())
{
}

LXAppDevelop::~LXAppDevelop() = default;
