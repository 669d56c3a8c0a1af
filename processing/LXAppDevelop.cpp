/*
 * Gives each application object its own lookup-table block, allocated at construction.
 */
#include "processing/LXAppDevelop.h"

LXAppDevelop::LXAppDevelop()
    : m_cameraLuts(std::make_unique<LXlutBlock>())
{
}

LXAppDevelop::~LXAppDevelop() = default;
