#!/usr/bin/python3
"""Gives a TrueType font a new family name.

usage: rename-font-family.py SOURCE.ttf TARGET.ttf FAMILY

The web-font subsets of Newsreader carry the family name "Newsreader 16pt"; the interface asks
fontconfig for "Newsreader", so the family, full and PostScript names are rewritten. Outlines,
axes and every other table stay as they are.
"""
import sys

from fontTools.ttLib import TTFont


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip().splitlines()[2])
    source, target, family = sys.argv[1:]
    font = TTFont(source)
    names = font["name"]
    style = names.getDebugName(2) or "Regular"
    replacements = {
        1: family,                                   # family
        4: f"{family} {style}",                      # full name
        6: f"{family}-{style}".replace(" ", ""),     # PostScript name
        16: family,                                  # typographic family, when present
    }
    for record in names.names:
        if record.nameID in replacements:
            names.setName(replacements[record.nameID], record.nameID,
                          record.platformID, record.platEncID, record.langID)
    font.save(target)


if __name__ == "__main__":
    main()
