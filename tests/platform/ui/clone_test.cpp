/*
 * Builds a small row of widgets, clones it under a list and compares the copy with what was set on
 * the template. The values set here differ from one another, so a field that is skipped or mixed
 * up shows. At the end the template is changed to show that the two trees share no text.
 */
#include "platform/ui/clone.h"

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"

namespace {

TEST(UiClone, CopiesTheTreeWithItsWidgetsUnderTheNewParent) {
    engine::Engine e;
    engine::Entity* list = e.createEntity("list");
    // Gives the list a child beforehand, so the check below can tell appending at the end from
    // inserting at the front.
    e.createEntity("first", list);
    engine::Entity* row = e.createEntity("row");
    row->setTag("Row");
    // An inactive template must still be copied in full, and the copy stays inactive until someone
    // turns it on.
    row->setActive(false);
    auto* back = row->addComponent<ui::Image>();
    back->sprite = "ui_panel";
    back->color = {0.1f, 0.2f, 0.3f, 0.4f};
    back->cornerRadius = 6;
    back->sizeDelta = {400, 22};
    back->anchorMin = {0, 1};
    engine::Entity* text = e.createEntity("text", row);
    auto* label = text->addComponent<ui::Label>();
    label->text = "you.Ann - 50";
    label->fontSize = 17;
    label->bold = true;
    label->alignment = render::TextAlign::Left;
    label->anchoredPosition = {4, -2};

    engine::Entity* copy = ui::cloneTree(*row, list);
    ASSERT_NE(copy, row);
    EXPECT_EQ(copy->name(), "row(Clone)");
    EXPECT_EQ(copy->parent(), list);
    EXPECT_EQ(list->child(list->childCount() - 1), copy);
    EXPECT_FALSE(copy->activeSelf());
    EXPECT_EQ(copy->tag(), "Row");
    const auto* b = copy->getComponent<ui::Image>();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->sprite, "ui_panel");
    EXPECT_FLOAT_EQ(b->color.b, 0.3f);
    EXPECT_FLOAT_EQ(b->cornerRadius, 6);
    EXPECT_FLOAT_EQ(b->sizeDelta.x, 400);
    EXPECT_FLOAT_EQ(b->anchorMin.y, 1);
    ASSERT_EQ(copy->childCount(), 1);
    // Only the root of the copy gets the "(Clone)" suffix; children keep their names, so lookups
    // by name work in both trees.
    EXPECT_EQ(copy->child(0)->name(), "text");
    const auto* l = copy->child(0)->getComponent<ui::Label>();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->text, "you.Ann - 50");
    EXPECT_FLOAT_EQ(l->fontSize, 17);
    EXPECT_TRUE(l->bold);
    EXPECT_EQ(l->alignment, render::TextAlign::Left);
    EXPECT_FLOAT_EQ(l->anchoredPosition.x, 4);
    // The copy is apart from its template.
    label->text = "changed";
    EXPECT_EQ(l->text, "you.Ann - 50");
}

} // namespace
