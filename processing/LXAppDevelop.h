#pragma once
// Develop state of the application object: the application's develop-settings records and
// their lookup-table blocks.
//
// LXApp derives from this class, so every member is reached as wxGetApp().m_name.

class LXAppDevelop {
public:
};
