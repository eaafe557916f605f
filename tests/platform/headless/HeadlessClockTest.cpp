#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <kolvex/automation/AutomationError.h>
#include <kolvex/forms/Form.h>
#include <kolvex/headless/HeadlessBackend.h>
#include <kolvex/loop/MessageLoop.h>
#include <kolvex/loop/VirtualClock.h>

using namespace kx::forms;
using kx::headless::HeadlessBackend;
using kx::headless::ScriptedUser;

namespace {

// A timer that notes the virtual time of each firing and can stop itself.
class Ticker {
public:
    // The callback holds this, which is why copying is deleted and the destructor kills the timer.
    explicit Ticker(uint32_t p_nInterval) {
        m_nId = kx::loop::SetTimer(p_nInterval, [this](kx::loop::TimerId, uint32_t) {
            // The time is noted before fnOnFire runs, so that function finds the present firing
            // already counted.
            aFired.push_back(kx::loop::ClockNow() - nStart);
            if (fnOnFire) {
                fnOnFire();
            }
        });
    }
    ~Ticker() { Stop(); }
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;
    // Clearing the id lets a callback stop the timer and the destructor call Stop again without a
    // second kill.
    void Stop() {
        if (m_nId != 0) {
            kx::loop::KillTimer(m_nId);
            m_nId = 0;
        }
    }

    // Member initializers run before the constructor body, so this is read before the timer starts
    // and firing times count from there.
    uint64_t nStart = kx::loop::ClockNow();
    std::vector<uint64_t> aFired;
    std::function<void()> fnOnFire;

private:
    kx::loop::TimerId m_nId = 0;
};

} // namespace

// The wait of 300 passes the firing at 250. The next 200 reach 500, where the second firing stops
// the timer and unloads the form from within Wait.
TEST(HeadlessClock, TheUserWaitsWhileAModalFormIsOpenAndItsTimerClosesIt) {
    HeadlessBackend ui;
    auto frm = std::make_shared<Form>("frmWait");
    Ticker ticker(250);
    ticker.fnOnFire = [&] {
        if (ticker.aFired.size() == 2) {
            ticker.Stop();
            frm->Unload();
        }
    };
    ui.ExpectModal("frmWait", [&](Form& f, ScriptedUser& user) {
        user.Wait(300);
        EXPECT_EQ(ticker.aFired, (std::vector<uint64_t>{250}));
        EXPECT_TRUE(f.IsLoaded());
        user.Wait(200);
        EXPECT_FALSE(f.IsLoaded());
    });
    frm->Show(vbModal);
    EXPECT_EQ(ticker.aFired, (std::vector<uint64_t>{250, 500}));
    EXPECT_NO_THROW(ui.Verify());
}

TEST(HeadlessClock, TimeAlsoPassesWhileAPopupMenuIsOpen) {
    HeadlessBackend ui;
    auto popup = std::make_shared<Form>("frmPopup");
    auto mn = popup->AddMenu("mnListPopUp", "mnListPopUp");
    mn->AddItem("miFieldChooser", "Field Chooser...");
    Ticker ticker(40);
    ui.ExpectPopup([](Menu&, ScriptedUser& user) { user.Wait(100); });
    popup->PopupMenu(*mn);
    // A wait of 100 covers 40 and 80; the next firing would come at 120.
    EXPECT_EQ(ticker.aFired, (std::vector<uint64_t>{40, 80}));
    EXPECT_NO_THROW(ui.Verify());
}

TEST(HeadlessClock, AModalShowRunsTheTimersThatCameDueMeanwhile) {
    HeadlessBackend ui;
    auto frm = std::make_shared<Form>("frmWait");
    Ticker ticker(100);
    // Time passes on another thread: this thread's timer is due but waits for its loop.
    std::thread([] { kx::loop::AdvanceClock(350); }).join();
    EXPECT_TRUE(ticker.aFired.empty());
    size_t firedWhenShown = 0;
    ui.ExpectModal("frmWait", [&](Form& f, ScriptedUser&) {
        // Read as the first act of the script: the overdue timer has run by then, though 350 spans
        // three intervals of 100.
        firedWhenShown = ticker.aFired.size();
        f.Unload();
    });
    frm->Show(vbModal);
    EXPECT_EQ(firedWhenShown, 1u); // once, as the loop coalesces a timer's messages
    EXPECT_NO_THROW(ui.Verify());
}

// This driver accepts timers but never fires them and its time stands still, so Wait has no
// virtual clock to move.
TEST(HeadlessClock, WaitingFailsWhenTheTimersRunElsewhere) {
    class Elsewhere : public kx::loop::TimerDriver {
    public:
        bool StartTimer(kx::loop::TimerId, uint32_t) override { return true; }
        void StopTimer(kx::loop::TimerId) override {}
        uint32_t TickCount() override { return 0; }
    } driver;
    ASSERT_TRUE(kx::loop::SetTimerDriver(&driver));
    HeadlessBackend ui;
    EXPECT_THROW(ui.User().Wait(10), kx::AutomationError);
    // The driver is a local object and must be taken out before it is destroyed. The check above
    // is an EXPECT, so this line is reached even if that check fails.
    ASSERT_TRUE(kx::loop::SetTimerDriver(nullptr));
    ASSERT_EQ(ui.Failures().size(), 1u);
    EXPECT_NE(ui.Failures()[0].find("virtual clock"), std::string::npos);
}
