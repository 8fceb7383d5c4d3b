// The purchase table is written once, in the balance table; the README's key table tells a
// player the same labels and prices.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>

#include "balance/balance.h"

namespace {

// Returns the first line that begins with the given text, or an empty string when no line does or
// the file cannot be opened. Callers check for empty first.
std::string readmeLine(const std::string& startingWith) {
    std::ifstream in(ARENA_SOURCE_DIR "/README.md");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(startingWith, 0) == 0) {
            return line;
        }
    }
    return {};
}

std::string lower(std::string s) {
    for (char& c : s) {
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which a plain char may hold.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

TEST(PurchaseTable, TheReadmeListsEveryChoiceWithItsKeyPriceAndTheButtonPricesThatDiffer) {
    const std::string keys = readmeLine("| 1 to 6 |");
    ASSERT_FALSE(keys.empty()) << "README.md has no key table row for 1 to 6";
    std::ostringstream expected;
    expected << "| 1 to 6 | buy ";
    // Builds the whole row in table order. Labels Jet and Gun at 10 and 20 would give "buy a jet
    // (10), gun (20)". The comparison is exact, so order, spacing and punctuation in the README
    // count too.
    for (std::size_t i = 0; i < balance::purchases.size(); ++i) {
        const balance::PurchaseDef& p = balance::purchases[i];
        expected << (i == 0 ? "a " : ", ") << lower(p.label) << " (" << p.keyPrice << ")";
    }
    expected << " |";
    EXPECT_EQ(keys, expected.str());

    const std::string buttons = readmeLine("| buttons along the bottom |");
    ASSERT_FALSE(buttons.empty());
    for (const balance::PurchaseDef& p : balance::purchases) {
        if (p.buttonPrice != p.keyPrice) {
            EXPECT_NE(buttons.find(std::to_string(p.buttonPrice)), std::string::npos)
                << p.label << " costs " << p.buttonPrice << " on its button";
        }
    }
}

TEST(PurchaseTable, EveryChoiceBuysAJetOrAGunThatTheCatalogueHas) {
    for (const balance::PurchaseDef& p : balance::purchases) {
        SCOPED_TRACE(p.label);
        EXPECT_GT(p.keyPrice, 0);
        EXPECT_GE(p.buttonPrice, p.keyPrice);
        if (p.kind == PartKind::jet) {
            // The conversion turns a negative index into a huge number, so this one comparison
            // rejects both ends of the range.
            EXPECT_LT(static_cast<std::size_t>(p.index), balance::jets.size());
        } else {
            EXPECT_EQ(p.kind, PartKind::gun);
            EXPECT_LT(static_cast<std::size_t>(p.index), balance::guns.size());
        }
    }
}

} // namespace
