#include "app/LXAppBitmaps.h"

#include <wx/log.h>

#include "app/LXBitmapArt.h"

namespace {

// Resource name of every slot, in slot order; nullptr marks an empty slot.
const char* const kSlotNames[LXAppBitmaps::kBitmapSlots] = {
    /*   0 */ nullptr, "none", "none1", "moul", "mour", "exbg", "exbgs", nullptr, nullptr, nullptr,
    /*  10 */ nullptr, "pref", "prefs", nullptr, nullptr, "edit", "edits", "editt", "dgmenut", "dgmenu",
    /*  20 */ "dgmenus", "hist", "hists", "gshw", "gshws", "ginc", "gincs", "gdec", "gdecs", "fold",
    /*  30 */ "folds", "view", "views", "pict", "picts", "thumb", "thumbs", "sngle", "sngles", "adju",
    /*  40 */ "adjus", "cmsetu", "cmsetus", "check", "pcstr", "pcstrs", "pcstrt", "pcfrm", "pcfrms",
    /*  49 */ "pcfrmt",
    /*  50 */ "pcstp", "pcstps", "pcstpt", "pcset", "pcsets", "dgfil", "dgfils", "dgfilt", "dglamp",
    /*  59 */ "dglamps",
    /*  60 */ "dglampt", "dgfire", "dgfires", "dgfiret", "laser", "lasers", "laserh", "laserd", "lamp",
    /*  69 */ "lamps",
    /*  70 */ "lamph", "lampd", "dgbulb", "dgbulbs", "dgbulbt", "dgcrp", "dgcrps", "dgcam", "dgcams",
    /*  79 */ "dgapp",
    /*  80 */ "dgapps", "dgload", "dgloads", "dgass", "dgasss", "dgsav", "dgsavs", "dgbal", "dgbals",
    /*  89 */ "dgwht",
    /*  90 */ "dgwhts", "dgwhtt", "dgsam", "dgsams", "dgundo", "dgundos", "dgmet", "dgmett", "dgmets",
    /*  99 */ "dgmet1",
    /* 100 */ "dgmet1t", "dgmet2", "dgmet2t", "dgmet3", "dgmet3t", "dgtvon", "dgtvont", "dgtvoff",
    /* 108 */ "dgtvofft", nullptr,
    /* 110 */ "dgcol", "dgcols", "dglum", "dglums", "dgbrtu", "dgbrtus", "dgbrtut", "dgbrtd", "dgbrtds",
    /* 119 */ "dgbrtdt",
    /* 120 */ "dgbrtn", "dgbrtns", "dgbrtnt", "dgbrtm", "dgbrtms", "dgbrtp", "dgbrtps", "dgbdn", "dgbdns",
    /* 129 */ "dgbdnt",
    /* 130 */ "dgbup", "dgbups", "dgbupt", "dgconu", "dgconus", "dgconut", "dgcond", "dgconds", "dgcondt",
    /* 139 */ "dgconn",
    /* 140 */ "dgconns", "dgconnt", "dgconm", "dgconms", nullptr, "dgconp", "dgconps", nullptr, "dgfrgb",
    /* 149 */ "dgfrgbs",
    /* 150 */ "dgfrgbt", "dgfmul", "dgfmuls", "dgfmult", "dghome", "dghomes", "dghomet", "dghomeok",
    /* 158 */ "dghomeokt", "dghomeoks",
    /* 160 */ "dglin", "dglins", "dg100", "dg100t", "dg100S", "dg200", "dg200t", "dg300", "dg300t", "dg400",
    /* 170 */ "dg400t", "dgbinx1", "dgbinx1t", "dgbinx2", "dgbinx2t", "dgbinx3", "dgbinx3t", "dgbinx4",
    /* 178 */ "dgbinx4t", "dglens",
    /* 180 */ "dglenss", "dglenst", "dgfact", "dgdevs", "dgset", "dgsets", "dgbck", "dgbcks", "dgbeg",
    /* 189 */ "dgbegs",
    /* 190 */ "dgend", "dgends", "dgloup", "dgloups", "dglouph", "dgmin", "dgmins", "dgmint", "dgplu",
    /* 199 */ "dgplus",
    /* 200 */ "dgplut", "dglft", "dglfts", "dglftt", "dgrgt", "dgrgts", "dgrgtt", "dgfor", "dgfors", "dgpau",
    /* 210 */ "dgpaus", "dgstp", "dgstps", "dgzdn", "dgzdnh", "dgzup", "dgzuph", "dgleft", "dglefth",
    /* 219 */ "dgright",
    /* 220 */ "dgrighth", "dgup", "dguph", "dgdown", "dgdownh", "dgcolor", "dgcolorh", "dgzwi", "dgzwih",
    /* 229 */ "dgdel",
    /* 230 */ "dgdels", "dgupd", "dgupds", "dgfocon", "dgfocoff", "dgrem", "dgrems", "dgremx", "dgflip",
    /* 239 */ "dgflips",
    /* 240 */ "dgflipr", "dgfliprs", "dgnone", "dgrnhs", "dghist", "dgrngn", nullptr, nullptr, "dgwhatt",
    /* 249 */ "dgwhats",
    /* 250 */ "brow", "brows", "browt", "tileNormal", "tileCheck", "tileDone", "tileNone", "frst", "frsts",
    /* 259 */ "back",
    /* 260 */ "backs", "forw", "forws", "bala", "balas", "crop", "crops", "size", "sizes", "iccp",
    /* 270 */ "iccps", "fast", "fasts", "rnge", "cropfix", "cropfixt", "cropchk", "cropchkt", "bupt",
    /* 279 */ "bupts",
    /* 280 */ "buptt", "bdnt", "bdnts", "bdntt", "pick", "picks", "pickt", "develop", "saving", "gainflat",
    /* 290 */ "adaptive", "labtorgb", "darkcapt", "darkquiet", "function", "waiting", "serial", "firewire",
    /* 298 */ "shutting", "uppleft",
    /* 300 */ "uppright", "lowright", "lowleft", "uppleftb", "upprightb", "lowrightb", "lowleftb",
    /* 307 */ "uppleftd", "upprightd", "lowrightd",
    /* 310 */ "lowleftd", "upplefth", "upprighth", "lowrighth", "lowlefth", "linbeg", "linbegh", "linbegb",
    /* 318 */ "linend", "linendh",
    /* 320 */ "linendb", "samcol", "samrow", "samwid", "samhig", "setnext", "samquad0", "samquad0h",
    /* 328 */ "samquad1", "samquad1h",
    /* 330 */ "samquad2", "samquad2h", "samquad3", "samquad3h", "useline", "uselineh", "uselines", "usevert",
    /* 338 */ "useverth", "useverts",
    /* 340 */ "userect", "userecth", "userects", "useport", "useporth", "useports", "initdata", "initdatah",
    /* 348 */ "wrtfile", "wrtfileh",
    /* 350 */ "wrtfiled", "wrtfilen", "wrtfilenh",
};

}  // namespace

wxString LXAppBitmaps::BitmapSlotName(int slot)
{
    if (slot < 0 || slot >= kBitmapSlots || !kSlotNames[slot])
        return wxString();
    return wxString::FromUTF8(kSlotNames[slot]);
}

int LXAppBitmaps::BitmapSlotOfName(const wxString& name)
{
    for (int slot = 0; slot < kBitmapSlots; ++slot) {
        if (kSlotNames[slot] && name.IsSameAs(wxString::FromUTF8(kSlotNames[slot]), false))
            return slot;
    }
    return -1;
}

void LXAppBitmaps::FillBitmapTable(wxBitmap* table, const ResourceLoader& loader)
{
    for (int slot = 0; slot < kBitmapSlots; ++slot) {
        table[slot] = wxBitmap();
        if (!kSlotNames[slot])
            continue;
        const wxString name = wxString::FromUTF8(kSlotNames[slot]);
        wxBitmap bitmap = loader(name);
        if (bitmap.IsOk())
            table[slot] = bitmap;
        else
            wxLogWarning("Can't load bitmap '%s' from resources.", name);
    }
}

void LXAppBitmaps::LoadBitmaps(wxString& err)
{
    FillBitmapTable(m_bitmaps, LXLoadBitmapResource);
    err.clear();
}

void LXAppBitmaps::ReleaseBitmaps()
{
    for (wxBitmap& bitmap : m_bitmaps)
        bitmap = wxBitmap();
}
