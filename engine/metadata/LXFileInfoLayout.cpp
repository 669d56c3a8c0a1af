#include "engine/metadata/LXFileInfoLayout.h"

#include <algorithm>

namespace {

constexpr int kTop = 25;
constexpr int kFoot = 330;
constexpr int kColumnStep = 320;
constexpr int kLastColumnX = 400;
constexpr int kLaidFields = 25;  // IPTC numbers 0-24, orders 1-25

class Flow {
public:
    explicit Flow(int total) : m_total(total) {}

    // Moves to the next row; a full column or a column break moves to the next column, and past
    // the second column to a new page while fields remain. placed counts the fields placed so far.
    void NextRow(int rowHeight, bool columnBreak, int placed)
    {
        y += rowHeight + 10;
        if (y <= kFoot && !columnBreak)
            return;
        x += kColumnStep;
        y = kTop;
        if (x <= kLastColumnX || placed >= m_total)
            return;
        ++page;
        x = 5;
    }

    int x = 5, y = kTop, page = 0;

private:
    int m_total;
};

}  // namespace

LXFileInfoLayout LXLayoutFileInfo(const LXcustomField (&fields)[kLXIptcFieldCount])
{
    std::vector<int> order;
    for (int i = 1; i <= kLaidFields; ++i)
        for (int n = 0; n < kLaidFields; ++n)
            if (fields[n].Order == i)
                order.push_back(n);

    LXFileInfoLayout layout;
    Flow flow(static_cast<int>(order.size()));
    int choices = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const LXcustomField& f = fields[order[k]];
        LXLaidField laid;
        laid.entry = order[k];
        laid.place = static_cast<int>(k) + 1;
        if (f.Nchr > 32) {
            laid.boxWidth = 208;
            laid.multiLine = true;
            laid.boxHeight = std::min(f.Nchr * 15 / 32, 48);
            // The tall field counts as still to come: it may open a new page.
            if (flow.y + laid.boxHeight > kFoot)
                flow.NextRow(laid.boxHeight, false, static_cast<int>(k));
        }
        laid.x = flow.x;
        laid.y = flow.y;
        laid.page = flow.page;
        if (f.Indx == kLXIptcUrgencyField) {
            laid.control = LXFieldControl::Urgency;
            laid.firstId = kLXUrgencyChoiceId;
        } else if (f.Radio) {
            laid.control = LXFieldControl::Choice;
            laid.firstId = LXRadioId(choices++);
        } else {
            laid.firstId = LXTextBoxId(laid.place);
        }
        layout.fields.push_back(laid);
        flow.NextRow(laid.boxHeight, f.Column != 0, laid.place);
    }
    layout.pages = flow.page + 1;
    return layout;
}
