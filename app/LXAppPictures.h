#pragma once
// Picture state of the application object: the picture, capture and picture-window lists,
// capture naming and folders, the capture hand-off stack and the develop queue.
//
// LXApp derives from this class, so every member is reached as wxGetApp().m_name.

#include <wx/string.h>

class LXAppPictures {
public:
    // Start-up steps.
    void CreateCaptureList();
    void CreatePictureList();
    void CreateWindowList();
};
