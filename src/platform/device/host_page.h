// The host page bridge: the web page the game runs in. The game calls a named script function
// of the page with one text, or hands the page a script text to evaluate; the page talks back
// through page_messages.h. Without a page (the desktop, headless) each call is logged and does
// nothing else. One bridge per process; the web backend installs its own.
#pragma once

#include <string_view>

namespace device {

class HostPage {
public:
    virtual ~HostPage() = default;
    // Calls the page's function `function` with the one text `argument`.
    virtual void call(std::string_view function, std::string_view argument);
    // Asks the page to evaluate a script text.
    virtual void evaluate(std::string_view script);
};

// The installed bridge; the page-less one when none is installed.
HostPage& hostPage();
// Installs a bridge (not owned); nullptr restores the page-less one.
void setHostPage(HostPage* page);

} // namespace device
