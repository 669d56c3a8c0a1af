#pragma once
// Develop state of the application object: the application's develop-settings records and
// their lookup-table blocks.
//
// LXApp derives from this class, so every member is reached as wxGetApp().m_name. The blocks are
// zero-filled at construction and rebuilt only on the GUI thread.

#include <memory>

#include "ground/records/PMTRS_STX.h"
#include "formats/processing/LXlutBlock.h"

class LabSampler;

class LXAppDevelop {
public:
    LXAppDevelop();
    ~LXAppDevelop();
    LXAppDevelop(const LXAppDevelop&) = delete;
    LXAppDevelop& operator=(const LXAppDevelop&) = delete;

    // Lookup tables built from the application's develop settings (m_developParams).
    LXlutBlock m_developLuts;
    // The develop settings the application applies to pictures that are not fresh captures.
    PMTRS_STX m_developParams{};
    // The application's second develop-settings record.
    PMTRS_STX m_developParamsAlt{};
    // Lookup tables for the connected camera's develop settings.
    std::unique_ptr<LXlutBlock> m_cameraLuts;
    // The application's Lab sampler (picture window, metric panel; GUI thread only): made empty
    // by the start-up, deleted by the shut-down.
    std::unique_ptr<LabSampler> m_sampler;
};
