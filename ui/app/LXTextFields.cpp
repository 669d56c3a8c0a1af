#include "ui/app/LXTextFields.h"

#include <algorithm>

#include <wx/textctrl.h>

#include "ground/platform/LXLeadingInteger.h"

namespace {

void WriteBack(wxTextCtrl* control, const wxString& text)
{
    control->SetValue(text);
    control->SetInsertionPointEnd();
}

}  // namespace

double GetTextDouble(wxTextCtrl* control, double min, double max, const char* format)
{
    const wxString text = control->GetValue();
    double value = min;
    bool rewrite = false;
    if (!text.ToCDouble(&value)) {
        value = min;
        rewrite = true;
    }
    if (value < min) {
        value = min;
        rewrite = true;
    } else if (value > max) {
        value = max;
        rewrite = true;
    }
    if (rewrite)
        WriteBack(control, wxString::Format(format, value));
    return value;
}

int GetTextInt(wxTextCtrl* control, int min, int max)
{
    wxString text = control->GetValue();
    if (text.empty() || text.Last() < '0' || text.Last() > '9') {
        if (text.length() > 1)
            text.RemoveLast();
        WriteBack(control, text);
    }
    long value = 0;
    if (!LXLeadingInteger(text, value)) {
        WriteBack(control, wxString::Format("%d", min));
    } else if (value < min) {
        WriteBack(control, wxString::Format("%d", min));
    } else if (value > max) {
        WriteBack(control, wxString::Format("%d", max));
    }
    long result = min;
    LXLeadingInteger(control->GetValue(), result);
    return static_cast<int>(result);
}

int GetTextIntClamped(wxTextCtrl* control, int min, int max)
{
    long value = min;
    const bool read = LXLeadingInteger(control->GetValue(), value);
    const long clamped = std::clamp<long>(value, min, max);
    if (!read || clamped != value)
        WriteBack(control, wxString::Format("%d", static_cast<int>(clamped)));
    return static_cast<int>(clamped);
}

int GetTextCounter(wxTextCtrl* control, bool letterMode, std::int16_t digitCount, char& letter,
                   std::int16_t& number)
{
    if (!letterMode) {
        int max = 9;
        switch (digitCount) {
        case 2: max = 99; break;
        case 3: max = 999; break;
        case 4: max = 9999; break;
        case 5: max = 99999; break;
        default: break;
        }
        const int value = GetTextInt(control, 1, max);
        number = static_cast<std::int16_t>(std::min(value, 32767));
        return 0;
    }
    const wxString text = control->GetValue();
    if (text.empty() || text[0] == ' ') {
        letter = 0;
        return 0;
    }
    const wxUniChar::value_type c = text[0].GetValue();
    char l;
    if (c < 'A')
        l = 'A';
    else if (c > 'Z' && c < 'a')
        l = 'Z';
    else if (c > 'z')
        l = 'z';
    else
        l = static_cast<char>(c);
    letter = l;
    WriteBack(control, wxString(l));
    return 0;
}
