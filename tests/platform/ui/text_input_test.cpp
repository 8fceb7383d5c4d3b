// Text input: focus by click, typing at the caret with a code-point limit, editing keys, end of
// editing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/text_input.h"
#include "platform/ui/ui_system.h"
#include "ui_fixture.h"

using engine::Key;
using ui_test::UiFixture;

// The field covers x 100 to 500 and y 100 to 140 in reference pixels, so the tests focus it by
// clicking (200, 120) and leave it by clicking outside. `ended` collects the text of each
// end-of-editing event, in order.
class TextInputTest : public UiFixture {
protected:
    TextInputTest() {
        input = place<ui::TextInput>("name", 100, 100, 400, 40);
        input->addEndEditListener([this](const std::string& t) { ended.push_back(t); });
    }
    ui::TextInput* input;
    std::vector<std::string> ended;
};

TEST_F(TextInputTest, TypesAtTheCaretAndEditsWithKeys) {
    type("ignored");
    EXPECT_EQ(input->text, "") << "not focused yet";
    click({200, 120});
    ASSERT_TRUE(input->focused());

    // Each row is one frame of input, either typed text or a single key, and the state expected
    // after it. Rows build on each other: "abc" leaves the caret at 3, two Lefts bring it to 1,
    // and "X" goes in there, giving "aXbc" with the caret at 2.
    const struct {
        const char* typed; // or null for a key
        Key key;
        const char* text;
        int caret;
    } steps[] = {
        {"abc", Key::Count, "abc", 3},       {nullptr, Key::Left, "abc", 2},
        {nullptr, Key::Left, "abc", 1},      {"X", Key::Count, "aXbc", 2},
        {nullptr, Key::Backspace, "abc", 1}, {nullptr, Key::Delete, "ac", 1},
        {nullptr, Key::Home, "ac", 0},       {"Z", Key::Count, "Zac", 1},
        {nullptr, Key::Backspace, "ac", 0},  {nullptr, Key::Backspace, "ac", 0},
        {nullptr, Key::End, "ac", 2},        {nullptr, Key::Delete, "ac", 2},
        {nullptr, Key::Right, "ac", 2},      {"\n\t!", Key::Count, "ac!", 3},
    };
    for (const auto& s : steps) {
        if (s.typed) {
            type(s.typed);
        } else {
            key(s.key);
        }
        SCOPED_TRACE(s.text);
        EXPECT_EQ(input->text, s.text);
        EXPECT_EQ(input->caret, s.caret);
    }
    EXPECT_TRUE(ended.empty());
}

TEST_F(TextInputTest, LimitCountsCodePoints) {
    input->characterLimit = 5;
    // In UTF-8 "é" takes two bytes, so this text is three bytes long but puts the caret at 2.
    input->text = "Zé";
    click({200, 120});
    EXPECT_EQ(input->caret, 2) << "focus puts the caret at the end";
    // Two of the five places are taken, so three letters fit and the "x" is dropped.
    type("üöäx");
    EXPECT_EQ(input->text, "Zéüöä");
    EXPECT_EQ(input->caret, 5);
    // The caret goes from 5 to 4, between "ö" and "ä", so Backspace takes the "ö".
    key(Key::Left);
    key(Key::Backspace);
    EXPECT_EQ(input->text, "Zéüä") << "a whole code point goes";
    EXPECT_EQ(input->caret, 3);
    // Four code points are left, so only the first "€" fits, at caret 3.
    type("€€");
    EXPECT_EQ(input->text, "Zéü€ä");
}

TEST_F(TextInputTest, EnterOrAPressElsewhereEndsEditing) {
    auto* other = place<ui::Button>("other", 700, 100, 100, 40);
    int clicks = 0;
    other->addListener([&] { ++clicks; });

    click({200, 120});
    type("Ann");
    key(Key::Enter);
    EXPECT_FALSE(input->focused());
    EXPECT_EQ(ended, (std::vector<std::string>{"Ann"}));
    type("x");
    EXPECT_EQ(input->text, "Ann");

    click({200, 120});
    type("a");
    click({150, 120}); // on itself: keeps editing
    EXPECT_TRUE(input->focused());
    click({750, 120});
    EXPECT_FALSE(input->focused());
    EXPECT_EQ(clicks, 1) << "the press that ends editing still reaches the button";
    EXPECT_EQ(ended, (std::vector<std::string>{"Ann", "Anna"}));

    // Deactivating the focused field ends editing as well, and the listener hears of it a third
    // time.
    click({200, 120});
    input->entity().setActive(false);
    EXPECT_FALSE(input->focused());
    EXPECT_EQ(ended.size(), 3u);
}
