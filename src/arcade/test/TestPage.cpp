/*
 * Gives each page the menu's working settings and screen, and draws the title centred at y 12 and
 * the bottom lines measured upwards from the bottom edge.
 */
#include "arcade/test/TestPage.h"

#include "arcade/test/TestMenu.h"
#include "arcade/test/TestScreen.h"

ConfigRecord& TestPage::Config() { return menu_.Working(); }

TestScreen& TestPage::Screen() { return menu_.Screen(); }

void TestPage::DrawTitle(const char* title) {
  Screen().Text(kTextCentred, 0, 12, title, kTestWhite);
}

void TestPage::DrawBottomLine(int32_t y, const char* text) {
  Screen().Text(kTextBottomLine, 0, y, text, kTestWhite);
}
