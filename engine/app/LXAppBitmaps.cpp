/*
 * Keeps the application's bitmaps in a table indexed by slot number, with one fixed list of
 * resource names deciding what belongs in which slot. Loading walks that list in slot order, asks
 * a loader for each name and stores the results in the table; releasing puts blank bitmaps back.
 * Two lookups translate between slot numbers and names using the same list, so they work whether
 * or not the bitmaps are loaded. A slot's position is its identity: inserting or removing a name
 * in the middle would shift every later slot.
 */
#include "engine/app/LXAppBitmaps.h"

#include <wx/log.h>

#include "engine/app/LXBitmapArt.h"

namespace {

// Resource name of every slot, in slot order; nullptr marks an empty slot.
// clang-format off
const char* const kSlotNames[LXAppBitmaps::kBitmapSlots] = {
    /*   0 */ nullptr, "none", "none1", "moul", "mour",
    /*   5 */ "exbg", "exbgs", nullptr, nullptr, nullptr,
    /*  10 */ nullptr, "pref", "prefs", nullptr, nullptr,
    /*  15 */ "edit", "edits", "editt", "dgmenut", "dgmenu",
    /*  20 */ "dgmenus", "hist", "hists", "gshw", "gshws",
    /*  25 */ "ginc", "gincs", "gdec", "gdecs", "fold",
    /*  30 */ "folds", "view", "views", "pict", "picts",
    /*  35 */ "thumb", "thumbs", "sngle", "sngles", "adju",
    /*  40 */ "adjus", "cmsetu", "cmsetus", "check", "pcstr",
    /*  45 */ "pcstrs", "pcstrt", "pcfrm", "pcfrms", "pcfrmt",
    /*  50 */ "pcstp", "pcstps", "pcstpt", "pcset", "pcsets",
    /*  55 */ "dgfil", "dgfils", "dgfilt", "dglamp", "dglamps",
    /*  60 */ "dglampt", "dgfire", "dgfires", "dgfiret", "laser",
    /*  65 */ "lasers", "laserh", "laserd", "lamp", "lamps",
    /*  70 */ "lamph", "lampd", "dgbulb", "dgbulbs", "dgbulbt",
    /*  75 */ "dgcrp", "dgcrps", "dgcam", "dgcams", "dgapp",
    /*  80 */ "dgapps", "dgload", "dgloads", "dgass", "dgasss",
    /*  85 */ "dgsav", "dgsavs", "dgbal", "dgbals", "dgwht",
    /*  90 */ "dgwhts", "dgwhtt", "dgsam", "dgsams", "dgundo",
    /*  95 */ "dgundos", "dgmet", "dgmett", "dgmets", "dgmet1",
    /* 100 */ "dgmet1t", "dgmet2", "dgmet2t", "dgmet3", "dgmet3t",
    /* 105 */ "dgtvon", "dgtvont", "dgtvoff", "dgtvofft", nullptr,
    /* 110 */ "dgcol", "dgcols", "dglum", "dglums", "dgbrtu",
    /* 115 */ "dgbrtus", "dgbrtut", "dgbrtd", "dgbrtds", "dgbrtdt",
    /* 120 */ "dgbrtn", "dgbrtns", "dgbrtnt", "dgbrtm", "dgbrtms",
    /* 125 */ "dgbrtp", "dgbrtps", "dgbdn", "dgbdns", "dgbdnt",
    /* 130 */ "dgbup", "dgbups", "dgbupt", "dgconu", "dgconus",
    /* 135 */ "dgconut", "dgcond", "dgconds", "dgcondt", "dgconn",
    /* 140 */ "dgconns", "dgconnt", "dgconm", "dgconms", nullptr,
    /* 145 */ "dgconp", "dgconps", nullptr, "dgfrgb", "dgfrgbs",
    /* 150 */ "dgfrgbt", "dgfmul", "dgfmuls", "dgfmult", "dghome",
    /* 155 */ "dghomes", "dghomet", "dghomeok", "dghomeokt", "dghomeoks",
    /* 160 */ "dglin", "dglins", "dg100", "dg100t", "dg100S",
    /* 165 */ "dg200", "dg200t", "dg300", "dg300t", "dg400",
    /* 170 */ "dg400t", "dgbinx1", "dgbinx1t", "dgbinx2", "dgbinx2t",
    /* 175 */ "dgbinx3", "dgbinx3t", "dgbinx4", "dgbinx4t", "dglens",
    /* 180 */ "dglenss", "dglenst", "dgfact", "dgdevs", "dgset",
    /* 185 */ "dgsets", "dgbck", "dgbcks", "dgbeg", "dgbegs",
    /* 190 */ "dgend", "dgends", "dgloup", "dgloups", "dglouph",
    /* 195 */ "dgmin", "dgmins", "dgmint", "dgplu", "dgplus",
    /* 200 */ "dgplut", "dglft", "dglfts", "dglftt", "dgrgt",
    /* 205 */ "dgrgts", "dgrgtt", "dgfor", "dgfors", "dgpau",
    /* 210 */ "dgpaus", "dgstp", "dgstps", "dgzdn", "dgzdnh",
    /* 215 */ "dgzup", "dgzuph", "dgleft", "dglefth", "dgright",
    /* 220 */ "dgrighth", "dgup", "dguph", "dgdown", "dgdownh",
    /* 225 */ "dgcolor", "dgcolorh", "dgzwi", "dgzwih", "dgdel",
    /* 230 */ "dgdels", "dgupd", "dgupds", "dgfocon", "dgfocoff",
    /* 235 */ "dgrem", "dgrems", "dgremx", "dgflip", "dgflips",
    /* 240 */ "dgflipr", "dgfliprs", "dgnone", "dgrnhs", "dghist",
    /* 245 */ "dgrngn", nullptr, nullptr, "dgwhatt", "dgwhats",
    /* 250 */ "brow", "brows", "browt", "tileNormal", "tileCheck",
    /* 255 */ "tileDone", "tileNone", "frst", "frsts", "back",
    /* 260 */ "backs", "forw", "forws", "bala", "balas",
    /* 265 */ "crop", "crops", "size", "sizes", "iccp",
    /* 270 */ "iccps", "fast", "fasts", "rnge", "cropfix",
    /* 275 */ "cropfixt", "cropchk", "cropchkt", "bupt", "bupts",
    /* 280 */ "buptt", "bdnt", "bdnts", "bdntt", "pick",
    /* 285 */ "picks", "pickt", "develop", "saving", "gainflat",
    /* 290 */ "adaptive", "labtorgb", "darkcapt", "darkquiet", "function",
    /* 295 */ "waiting", "serial", "firewire", "shutting", "uppleft",
    /* 300 */ "uppright", "lowright", "lowleft", "uppleftb", "upprightb",
    /* 305 */ "lowrightb", "lowleftb", "uppleftd", "upprightd", "lowrightd",
    /* 310 */ "lowleftd", "upplefth", "upprighth", "lowrighth", "lowlefth",
    /* 315 */ "linbeg", "linbegh", "linbegb", "linend", "linendh",
    /* 320 */ "linendb", "samcol", "samrow", "samwid", "samhig",
    /* 325 */ "setnext", "samquad0", "samquad0h", "samquad1", "samquad1h",
    /* 330 */ "samquad2", "samquad2h", "samquad3", "samquad3h", "useline",
    /* 335 */ "uselineh", "uselines", "usevert", "useverth", "useverts",
    /* 340 */ "userect", "userecth", "userects", "useport", "useporth",
    /* 345 */ "useports", "initdata", "initdatah", "wrtfile", "wrtfileh",
    /* 350 */ "wrtfiled", "wrtfilen", "wrtfilenh",
};
// clang-format on

} // namespace

// Slot 11 gives "pref"; slot 13, which has no name, gives an empty string, as does a number
// outside the table.
wxString LXAppBitmaps::BitmapSlotName(int slot)
{
    // The range tests must come first, because the last test indexes the array with slot.
    if (slot < 0 || slot >= kBitmapSlots || !kSlotNames[slot])
        return wxString();
    return wxString::FromUTF8(kSlotNames[slot]);
}

// The reverse of BitmapSlotName, by linear search from slot 0, so the lowest matching slot would
// win if a name occurred twice.
int LXAppBitmaps::BitmapSlotOfName(const wxString& name)
{
    for (int slot = 0; slot < kBitmapSlots; ++slot) {
        // The null test keeps empty slots out of the string conversion. The false argument makes
        // the comparison ignore case: "PREF" finds slot 11, and "dg100s" finds slot 164, which is
        // spelled "dg100S" in the list.
        if (kSlotNames[slot] && name.IsSameAs(wxString::FromUTF8(kSlotNames[slot]), false))
            return slot;
    }
    // -1 can't be mistaken for a slot, since 0 is a valid index. An empty name also ends here,
    // because unnamed slots are skipped rather than matched.
    return -1;
}

// The caller's table must have room for kBitmapSlots entries, since each one is written. Taking
// the loader as a parameter lets the same filling rules run with any source of bitmaps.
void LXAppBitmaps::FillBitmapTable(wxBitmap* table, const ResourceLoader& loader)
{
    for (int slot = 0; slot < kBitmapSlots; ++slot) {
        // Blank the slot before anything else, so that an unnamed slot or a failed load ends up
        // invalid instead of keeping a bitmap from an earlier fill.
        table[slot] = wxBitmap();
        if (!kSlotNames[slot])
            continue;
        const wxString name = wxString::FromUTF8(kSlotNames[slot]);
        wxBitmap bitmap = loader(name);
        // One failed load doesn't stop the rest: the slot stays blank, the name is logged and the
        // loop goes on. Code that draws from the table can therefore meet a bitmap whose IsOk() is
        // false.
        if (bitmap.IsOk())
            table[slot] = bitmap;
        else
            wxLogWarning("Can't load bitmap '%s' from resources.", name);
    }
}

void LXAppBitmaps::LoadBitmaps(wxString& err)
{
    // One loader for the whole table: the slots of a family follow one another, and it draws
    // the family's glyph once for them.
    LXBitmapResourceLoader loader;
    // The lambda captures the loader by reference, so all calls share the one object and what it
    // keeps from one name to the next.
    FillBitmapTable(m_bitmaps, [&loader](const wxString& name) { return loader(name); });
    // Failed bitmaps are reported only through the log. The caller gets an empty err even when
    // some slots stayed blank, and any text that err held before is dropped.
    err.clear();
}

void LXAppBitmaps::ReleaseBitmaps()
{
    // Assigning a blank bitmap drops the table's reference to the image data; copies held
    // elsewhere stay valid, as wxBitmap counts references. The array itself remains, so
    // LoadBitmaps can fill it again.
    for (wxBitmap& bitmap : m_bitmaps)
        bitmap = wxBitmap();
}
