/*
 * Pins the colours and names of the built-in palettes and the starting values of the shared
 * interface colours. A palette index picks a row and a colour index picks an entry in it, and the
 * two are treated differently when out of range. The last test holds the selection object and the
 * palette class to the same result for the same index.
 */
#include "style/BuiltinPalette.h"
#include "style/Palettes.h"
#include "style/UiColours.h"

#include <gtest/gtest.h>

TEST(BuiltinPalette, StartsOnPastel)
{
    BuiltinPalette palette;
    EXPECT_EQ(palette.paletteIndex, 0);
    EXPECT_EQ(palette.getPaletteColour(0).getARGB(), 0xFF008916u);
    EXPECT_EQ(palette.getPaletteColour(7).getARGB(), 0xFFF08080u);
}

TEST(BuiltinPalette, OnlyTheLowThreeBitsOfTheColourIndexCount)
{
    BuiltinPalette palette;
    palette.setPaletteIndex(4);
    // Masking with 7 wraps the index: 8 becomes 0, and -1, with all its bits set, becomes 7.
    EXPECT_EQ(palette.getPaletteColour(8), palette.getPaletteColour(0));
    EXPECT_EQ(palette.getPaletteColour(-1), palette.getPaletteColour(7));
    EXPECT_EQ(palette.getPaletteColour(-1).getARGB(), 0xFF803840u);
}

TEST(BuiltinPalette, IndexIsClamped)
{
    BuiltinPalette palette;
    palette.setPaletteIndex(-3);
    EXPECT_EQ(palette.paletteIndex, 0);
    palette.setPaletteIndex(42);
    // Unlike colour indices, palette indices do not wrap: 42 stops at the last row, 9.
    EXPECT_EQ(palette.paletteIndex, 9);
    EXPECT_EQ(palette.getPaletteColour(0).getARGB(), 0xFFFFFFFFu);
    EXPECT_EQ(palette.getPaletteColour(7).getARGB(), 0xFF404040u);
}

TEST(BuiltinPalette, NamesExistOnlyForTheTenPalettes)
{
    EXPECT_EQ(BuiltinPalette::getPaletteName(8), "Warm Gold");
    EXPECT_EQ(BuiltinPalette::getPaletteName(0), "Pastel");
    EXPECT_EQ(BuiltinPalette::getPaletteName(9), "Monochrome");
    // Names are not clamped; an index outside 0 to 9 gives an empty string, not a neighbour's
    // name.
    EXPECT_EQ(BuiltinPalette::getPaletteName(10), "");
    EXPECT_EQ(BuiltinPalette::getPaletteName(-1), "");
}

TEST(BuiltinPalette, TableSpotChecks)
{
    // One colour from the middle of each row guards against a shifted row.
    const uint32_t colour3[numPalettes] = { 0xFFE8A0B8, 0xFF448AFF, 0xFFFF0080, 0xFF0097A7, 0xFFF09868,
                                            0xFF70A8C8, 0xFFA7FFEB, 0xFF90A8D0, 0xFFFFC860, 0xFFA0A0A0 };
    BuiltinPalette palette;
    for (int p = 0; p < numPalettes; ++p)
    {
        palette.setPaletteIndex(p);
        EXPECT_EQ(palette.getPaletteColour(3).getARGB(), colour3[p]) << p;
    }
}

TEST(UiColours, StartWithTheirInitialValues)
{
    // These colours are globals, so the checks hold only while nothing run earlier in the same
    // process has changed them.
    EXPECT_EQ(stripTextColour.getARGB(), 0xFFFFFFFFu);
    EXPECT_EQ(buttonFillColour.getARGB(), 0xFF0A0A1Eu);
    EXPECT_EQ(globalBlue.getARGB(), 0xFF42A5F5u);
    EXPECT_EQ(globalRed.getARGB(), 0xFFFF5252u);
    EXPECT_EQ(magnetButtonFillColour.getARGB(), 0xFF0A0A1Eu);
    EXPECT_EQ(magnetButtonHighlightColour.getARGB(), 0x33FFFFFFu);
}

TEST(BuiltinPalette, TheProcessorsSelectionPicksTheSameColours)
{
    PaletteSelection selection;
    selection.setPaletteIndex(42);
    // The selection has to clamp as BuiltinPalette does, or the two would part for a stored index
    // out of range.
    EXPECT_EQ(selection.paletteIndex, 9);
    BuiltinPalette palette;
    for (int p : { 0, 4, 9 })
    {
        selection.setPaletteIndex(p);
        palette.setPaletteIndex(p);
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(getPaletteColour(selection, c), palette.getPaletteColour(c)) << p << " " << c;
    }
}
