// The Serial Status page's handlers: the rescan and its completion, the start-up switch, the
// purge, and the serial terminal.
#include <wx/busyinfo.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "engine/app/LXApp.h"
#include "engine/devices/SerialPort.h"
#include "ui/dialogs/lxBackDialog.h"
#include "ui/dialogs/lxBackTabs.h"
#include "ground/platform/LXCp210x.h"
#include "ground/platform/LXDeviceClock.h"
#include "ground/platform/LXNarrowText.h"
#include "ground/platform/LXUserDialogs.h"

namespace {

// Switches the command and reply controls together. The casts are needed because a braced list
// must have a single element type. They are enabled only once a port is stored and disabled when
// it is closed.
void EnableTerminal(lxBackTabs& t, bool on)
{
    for (wxWindow* w : {static_cast<wxWindow*>(t.m_commandLabel), static_cast<wxWindow*>(t.m_commandText),
                        static_cast<wxWindow*>(t.m_replyLabel), static_cast<wxWindow*>(t.m_replyText)})
        w->Enable(on);
}

}  // namespace

// Starts a detection and returns while it runs. m_updating stays true until OnRescanComplete or
// the failure branch clears it.
void lxBackDialog::OnRescan(wxCommandEvent&)
{
    wxBusyCursor busy;
    // The terminal's port is released first, since detection needs the serial ports for itself.
    CloseTerminalPort();
    lxBackTabs& t = *m_tabs;
    m_updating = true;
    t.m_deviceList->Clear();
    // Emptied together with the list box: a double click on the "Scanning" line then finds index 0
    // outside an empty vector and does nothing.
    t.m_serialLines.clear();
    t.m_deviceList->Append("Scanning for devices...");
    // Two detections would compete for the same ports: the running one ends first.
    if (m_rescanThread.joinable()) {
        // The join blocks the GUI thread until the old detection ends. Leaving it to the jthread's
        // move assignment would be too late, because the new thread is started before the
        // assignment stops the old one.
        m_rescanThread.request_stop();
        m_rescanThread.join();
    }
    try {
        // The callback holds a copy of the shared reference and not the dialog pointer, so a
        // completion that arrives after the dialog is gone gets null from get() and does nothing.
        m_rescanThread = m_startDetection([self = m_self] {
            if (lxBackDialog* dialog = self->get())
                dialog->OnRescanComplete();
        });
    } catch (const std::exception& e) {
        // No completion follows a failed start, so the list refresh and the reset of m_updating
        // are done here. The thread member stays unjoinable, and the next rescan can start
        // normally.
        t.UpdateSerialDevices();
        m_updating = false;
        LXMessageBox(wxString::Format("The device scan could not be started:\n%s", wxString::FromUTF8(e.what())),
                     "Scan Ports", wxOK | wxICON_INFORMATION, this);
    }
}

// The device list is refreshed while m_updating is still true, the shutter and lens page after it
// is cleared.
void lxBackDialog::OnRescanComplete()
{
    m_tabs->UpdateSerialDevices();
    m_updating = false;
    m_tabs->UpdateShutterLens();
    m_tabs->m_portText->SetValue(wxString());
    m_tabs->m_portText->Refresh();
}

void lxBackDialog::OnSerialCommand(wxCommandEvent& event)
{
    if (event.GetId() == kBackScanOnStartupId) {
        // The choice is only noted in the pages' object here; this handler writes no preference.
        m_tabs->m_detectOnStartup = m_tabs->m_scanOnStartupCheck->GetValue();
        return;
    }
    if (event.GetId() == kBackPurgeId && m_tabs->m_terminalPort && m_tabs->m_terminalPort->IsPortOpen()) {
        m_tabs->m_terminalPort->Purge();
        LXDeviceSleepMs(20);
    }
}

void lxBackDialog::OnTerminalText(wxCommandEvent&)
{
    if (m_tabs == nullptr || m_tabs->m_commandText == nullptr)
        return;
    m_tabs->m_commandText->SetForegroundColour(wxGetApp().m_warningColour);
    m_tabs->m_commandText->Refresh();
}

// The normal colour returns even when no port is open and SendTerminalCommand sends nothing.
void lxBackDialog::OnTerminalEnter(wxCommandEvent&)
{
    m_tabs->m_commandText->SetForegroundColour(wxGetApp().m_textColour);
    m_tabs->m_commandText->Refresh();
    SendTerminalCommand();
}

// Without an open terminal it returns at once, with no pause, so callers may use it
// unconditionally.
void lxBackDialog::CloseTerminalPort()
{
    if (m_tabs == nullptr || !m_tabs->m_terminalPort)
        return;
    m_tabs->m_terminalPort.reset();
    LXDeviceSleepMs(60);
    EnableTerminal(*m_tabs, false);
    m_tabs->m_portText->ChangeValue(wxString());
}

void lxBackDialog::OnDeviceDoubleClick(wxCommandEvent& event)
{
    lxBackTabs& t = *m_tabs;
    // A missing selection is wxNOT_FOUND, which is negative, so the range check below covers it
    // too.
    const int line = event.GetSelection() != wxNOT_FOUND ? event.GetSelection() : t.m_deviceList->GetSelection();
    if (line < 0 || static_cast<std::size_t>(line) >= t.m_serialLines.size())
        return;
    const LXSerialLine device = t.m_serialLines[static_cast<std::size_t>(line)];
    // Done before the kind is checked, so choosing a panel, laser or trigger line also ends the
    // previous session.
    CloseTerminalPort();
    // ChangeValue sends no text event, so clearing the fields does not look like typing.
    t.m_commandText->ChangeValue(wxString());
    t.m_replyText->ChangeValue(wxString());
    if (device.kind == LXSerialLine::Panel || device.kind == LXSerialLine::Laser) {
        LXMessageBox("Zephra panel not on a COM port", "Panel Selection Error", wxOK, this);
        return;
    }
    if (device.kind == LXSerialLine::Trigger)
        return;  // the trigger box has no COM port and takes no text commands
    std::unique_ptr<wxSerialPort> port =
        wxGetApp().OpenDevicePort(device.kind == LXSerialLine::Lens ? 0 : 1, 0, device.index);
    if (!port) {
        LXMessageBox(wxString::Format("COM%d could not be opened.", device.com), "Serial Terminal",
                     wxOK | wxICON_INFORMATION, this);
        return;
    }
    port->Purge();
    LXDeviceSleepMs(20);
    // The port is stored only after it was opened and purged, so a failed open leaves no terminal
    // behind and the controls disabled.
    t.m_terminalPort = std::move(port);
    t.m_terminalDevice = device;
    t.m_portText->ChangeValue(wxString::Format("COM%d", device.com));
    EnableTerminal(t, true);
}

// Runs one exchange on the GUI thread, chosen by the device kind stored at the double click. Kinds
// other than lens and wheel get an empty reply.
void lxBackDialog::SendTerminalCommand()
{
    lxBackTabs& t = *m_tabs;
    wxSerialPort* port = t.m_terminalPort.get();
    if (port == nullptr || !port->IsPortOpen())
        return;
    port->SetBaud(9600);
    t.m_replyText->ChangeValue(wxString());
    t.m_replyText->Refresh();
    const wxString text = t.m_commandText->GetValue();
    wxString reply;
    if (t.m_terminalDevice.kind == LXSerialLine::Lens) {
        const std::string bytes = text.utf8_string() + "\n";
        port->WriteTimed(bytes.data(), bytes.size(), 1000);
        LXDeviceSleepMs(60);
        std::string in;
        port->ReadUntilEnd(in, "\n", 1000, 0);
        // A reply line may end in a carriage return: only that is dropped.
        if (!in.empty() && in.back() == '\r')
            in.pop_back();
        reply = LXDecodeNarrow(in.data(), in.size());
    } else if (t.m_terminalDevice.kind == LXSerialLine::Wheel) {
        // The wheel's advance pin: "0" and "1" set it low, "2" high.
        const wxString value = text.Strip(wxString::both);
        // Blanks around the digit are ignored: " 2 " writes the value 2 and the reply repeats the
        // text as typed, not a state read back. Other text such as "3" writes nothing and leaves
        // the reply empty.
        if (value == "0" || value == "1" || value == "2") {
            LXCp210xWriteLatch(port->Handle(), kLXGpio1, static_cast<std::uint16_t>(value[0].GetValue() - '0'));
            reply = text;
        }
    }
    t.m_replyText->SetValue(reply);
}
