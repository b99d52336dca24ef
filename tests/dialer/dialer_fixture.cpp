#include "dialer_fixture.h"

namespace zem::test {

DialerCase dialer_case;

MResult action_window(Hwnd window, std::uint32_t msg, MParam mp1, MParam mp2)
{
    if (msg != WM_TIMER)
        return ws_def_window_proc(window, msg, mp1, mp2);
    const int id = int(mp1);
    ws_stop_timer(window, id);
    const std::size_t index = std::size_t(id - 1);
    if (index < dialer_case.actions.size())
        dialer_case.actions[index].act(ws_active_window());
    return 0;
}

std::uint32_t elapsed_ms()
{
    return clock_ms() - kStartMs;
}

void DialerTest::SetUp()
{
    ZemTest::SetUp();
    dialer_case = {};
    clock_state.simulated = true;
    clock_state.simulated_now = kStartMs;
    com.device_specs[0] = "mem:";
    window_ = create_test_window(action_window);
    headless_ws.text_observer = [](const HeadlessDialog& d, int id, const std::string& text) {
        if (d.template_id == kAutodialDialog && id == kStatusLine)
            dialer_case.statuses.emplace_back(elapsed_ms(), text);
    };
}

void DialerTest::TearDown()
{
    modem_.reset();
    ZemTest::TearDown();
    dialer_case = {};
}

MemModem& DialerTest::attach(const ModemScript& script)
{
    modem_.emplace(script);
    return *modem_;
}

MemModem& DialerTest::attach(const std::string& dials)
{
    ModemScript script;
    EXPECT_TRUE(parse_outcomes(dials, script.dials)) << dials;
    return attach(script);
}

void DialerTest::open_port()
{
    ASSERT_EQ(com_open(window_), 1);
}

void DialerTest::at(std::uint32_t after_ms, std::function<void(Hwnd dialog)> act)
{
    dialer_case.actions.push_back({after_ms, std::move(act)});
}

void DialerTest::start_actions()
{
    for (std::size_t i = 0; i < dialer_case.actions.size(); ++i)
        ws_start_timer(window_, int(i + 1), dialer_case.actions[i].after_ms);
}

void DialerTest::answer_dialer(const std::optional<std::string>& number)
{
    headless_ws.dialog_responder = [number](HeadlessDialog& d) {
        if (d.template_id != kAutodialDialog)
            return;
        if (number)
            headless_type(d.window, kNumberField, *number);
        headless_click(d.window, DID_OK);
    };
}

int DialerTest::dial(const std::optional<std::string>& number)
{
    answer_dialer(number);
    start_actions();
    dialer.dial_abort = false;
    return ws_dlg_box(window_, kAutodialDialog, AUTODIAL);
}

std::vector<std::string> DialerTest::status_texts() const
{
    std::vector<std::string> out;
    for (const auto& [at, text] : dialer_case.statuses)
        out.push_back(text);
    return out;
}

std::vector<std::string> DialerTest::box_texts() const
{
    std::vector<std::string> out;
    for (const ShownBox& b : headless_ws.boxes)
        out.push_back(b.text);
    return out;
}

std::vector<std::string> DialerTest::commands() const
{
    std::vector<std::string> out;
    if (modem_)
        for (const ModemEvent& e : modem_->events_starting("command "))
            out.push_back(e.text.substr(8));
    return out;
}

}  // namespace zem::test
