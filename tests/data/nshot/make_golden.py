#!/usr/bin/env python3
# Writes the reference N-shot text files that tests/nshot/NShotTextFilesTest.cpp compares with
# cmp. The values are the fixtures the test builds (the program's built-in records with the
# changes listed here); the lines are made with Python's own printf formatting, so that the
# reference does not come from the code it checks. Run it in this folder and look at the diff.
bands = ["ZL477RB", "ZL470LB", "ZL505CN", "ZL530GN", "ZL590AM", "ZL627RD", "ZL655DR", "ZL365UV",
         "ZL850IR"] + ["none"] * 23
panel = "Vantik A.........1"
E = "\r\n"

def write(name, lines):
    with open(name, "wb") as f:
        f.write("".join(l + E for l in lines).encode("utf-8"))

# N-Shot: the channel rows of panel 0 of a built-in table.
write("nshot-panel0.txt", ["ZEPHRA_NSHOT_WAVELENGTHS," + panel] +
      ["%-10s, %2d, %3d" % (bands[r], r // 8, 1 << (r % 8)) for r in range(32)])

# N-Light: the default entry "+D50" of panel 0.
ratios = [73, 29, 43, 32, 100, 0, 83] + [0] * 25
write("nlight-d50.txt", ["ZEPHRA_NSHOT_NLIGHTS,+D50," + panel] +
      ["%-9s,%2d,%3d,%6.2f" % (bands[r], r // 8, 1 << (r % 8), ratios[r]) for r in range(32)])

# Lighting: panel 0 of built-in table 1, shot 3 with colour 19, 2.5 s and 37.25 %.
light = [(s if s < 6 else 31, 1.0, 100.0) for s in range(20)]
light[2] = (19, 2.5, 37.25)
write("lighting-panel0.txt", ["ZEPHRA_NSHOT_LIGHTING"] + ["%3d, %6.2f, %6.2f" % l for l in light])

# Exposure: every speed 1/60 s, shot 1 with a delay of -2.5 s.
expo = [(1 / 60, -2.5 if s == 0 else 0.0) for s in range(20)]
write("exposure.txt", ["ZEPHRA_NSHOT_EXPOSURE"] + ["%6.2f, %6.2f" % e for e in expo])

# Filters: wheel w of shot s at position (s + w) % 4, the built-in position names.
names = ["none", "R25", "G61", "B47"]
write("filters.txt", ["ZEPHRA_NSHOT_FILTER"] +
      ["%3d, %3d, %3d, %3d" % tuple((s + w) % 4 for w in range(4)) for s in range(20)] +
      ["%3d,%7s,%7s,%7s,%7s" % tuple([w] + names) for w in range(4)])
