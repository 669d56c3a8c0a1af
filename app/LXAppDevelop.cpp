#include "app/LXAppDevelop.h"

#include "develop/LabSampler.h"

LXAppDevelop::LXAppDevelop()
    : m_cameraLuts(std::make_unique<LXlutBlock>())
{
}

LXAppDevelop::~LXAppDevelop() = default;
