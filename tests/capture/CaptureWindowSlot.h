#pragma once
// The main window slot of the capture fixtures that run without a display (the saving and the
// camera fixtures): the stand-in main window (CaptureWindowStandIn.h) by default, or the real
// window of a fixture put over it (OnMainWindow, MainWindowFixture.h), which overrides
// OpenWindow and CloseWindow and has an m_frame of its own.

#include <memory>

#include "CaptureWindowStandIn.h"

class CaptureWindowSlot {
protected:
    virtual ~CaptureWindowSlot() = default;

    // The main window the fixture gives the program: the stand-in, or the real window of a
    // fixture over this one.
    virtual LXMainWindow* OpenWindow()
    {
        m_standIn = std::make_unique<CaptureWindowStandIn>();
        m_frame = m_standIn.get();
        return m_frame;
    }
    virtual void CloseWindow()
    {
        m_frame = nullptr;
        m_standIn.reset();
    }

    // The stand-in, when it is the main window (null under the real one).
    CaptureWindowStandIn* m_frame = nullptr;

private:
    std::unique_ptr<CaptureWindowStandIn> m_standIn;
};
