/*
 * Checks ReadingPlaces, which keeps each document's last reading place in a preferences store so
 * that a fresh ReadingPlaces over the same store finds it, forgets documents left at the top,
 * keeps at most limit entries with the oldest dropped first, and treats a damaged stored value as
 * holding no places.
 */
#include "InkwardenApp/Model/Files/ReadingPlaces.h"

#include <gtest/gtest.h>

#include <string>

namespace inkwarden {
namespace {

TEST(ReadingPlacesTest, RemembersWhereEachDocumentWasLeftAcrossSessions) {
    MemoryPreferences preferences;
    ReadingPlaces places(preferences);
    EXPECT_EQ(places.place("/docs/guide.md"), std::nullopt);  // never read: it opens at the top

    places.remember("/docs/guide.md", {"install", 120, 0.4});
    places.remember("/docs/other file.md", {"", 0, 0.1});
    places.remember("/docs/guide.md", {"usage", 8, 0.6});
    // A new ReadingPlaces over the same store stands for a later session; the second remember of
    // guide.md replaced the first rather than adding to it.
    EXPECT_EQ(ReadingPlaces(preferences).place("/docs/guide.md"), (ReadingPlace{"usage", 8, 0.6}));
    EXPECT_EQ(ReadingPlaces(preferences).place("/docs/other file.md"), (ReadingPlace{"", 0, 0.1}));

    // Left at the very top, a document is forgotten rather than kept.
    places.remember("/docs/guide.md", {});
    EXPECT_EQ(places.place("/docs/guide.md"), std::nullopt);
    EXPECT_NE(places.place("/docs/other file.md"), std::nullopt);
}

TEST(ReadingPlacesTest, KeepsTheNewestUpToItsLimitAndReadsDamagedValuesAsNone) {
    MemoryPreferences preferences;
    ReadingPlaces places(preferences);
    // limit + 1 documents, numbered 0 through limit, one more than the store keeps.
    for (std::size_t i = 0; i <= ReadingPlaces::limit; ++i) {
        places.remember("/docs/" + std::to_string(i) + ".md", {"h", 1, 0.5});
    }
    EXPECT_EQ(places.place("/docs/0.md"), std::nullopt);  // the oldest went
    EXPECT_NE(places.place("/docs/1.md"), std::nullopt);

    // Not JSON, an object, an array of wrong items, and an entry whose heading is a number: each
    // must read as no place.
    for (const char* stored : {"not json", "{}", "[1, \"x\", {\"url\": 3}]",
                               "[{\"url\": \"file:///docs/a.md\", \"heading\": 1, \"offset\": 0, \"fraction\": 0}]"}) {
        preferences.setString(ReadingPlaces::preferenceKey, stored);
        EXPECT_EQ(places.place("/docs/a.md"), std::nullopt) << stored;
        places.remember("/docs/b.md", {"h", 2, 0.5});  // and storing over them works
        EXPECT_EQ(places.place("/docs/b.md"), (ReadingPlace{"h", 2, 0.5})) << stored;
    }
}

}  // namespace
}  // namespace inkwarden
