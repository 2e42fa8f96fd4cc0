#include "audio/AudioDevices.h"
#include "audio/DeviceRule.h"

#include "model/Settings.h"
#include "tests/audio/JackServer.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

using vesk::DeviceRule;

TEST (DeviceRuleText, ParsesStoredOutputs)
{
    struct Case { const char* text; int limit; std::vector<int> want; };
    const Case cases[] = {
        { "3,1,1,a, 2,1000", 8, { 1, 3 } }, // repeat, letter, blank and four digits dropped
        { "", 8, { 0, 1 } },
        { "x,,-1,+2", 8, { 0, 1 } },
        { "5,2", 4, { 2 } },  // above the device's count
        { "7", 4, { 0, 1 } }, // nothing left: the first two
        { "", 1, { 0 } },
        { "", 0, {} },
        { "012,3", 16, { 3, 12 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (DeviceRule::parseOutputs (c.text, c.limit), c.want) << '"' << c.text << "\" limit " << c.limit;
    EXPECT_EQ (DeviceRule::joinOutputs ({ 0, 1, 12 }), "0,1,12");
    EXPECT_EQ (DeviceRule::joinOutputs ({}), "");
}

TEST (DeviceRuleText, KeepsTheFirstSentenceOfAnError)
{
    struct Case { const char* text; const char* want; };
    const Case cases[] = {
        { "Can't open the audio device!\n\nThis may be because another application", "Can't open the audio device!" },
        { "The device is busy. Close other applications.", "The device is busy." },
        { "No such device: nosuch", "No such device: nosuch" },
        { "Version 1.2 failed \r\nsecond line", "Version 1.2 failed" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (DeviceRule::firstSentence (c.text), c.want) << c.text;
}

TEST (DeviceRuleText, RetryWaitsDoubleToThirtySeconds)
{
    const std::pair<int, std::uint32_t> cases[] = { { 1, 1000 }, { 2, 2000 }, { 3, 4000 }, { 4, 8000 }, { 5, 16000 },
                                                    { 6, 30000 }, { 7, 30000 }, { 16, 30000 }, { 1000, 30000 } };
    for (auto [n, ms] : cases)
        EXPECT_EQ (DeviceRule::retryDelayMs (n), ms) << n;
}

// A JACK server of our own, a device manager and a settings file in a temporary folder.
class DeviceRuleOnJack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (jack.running()) << "jackd did not start";
        folder = juce::File::createTempFile ("devicerule");
        ASSERT_TRUE (folder.createDirectory());
        settings = std::make_unique<juce::PropertiesFile> (folder.getChildFile ("settings.xml"), juce::PropertiesFile::Options());
    }

    void TearDown() override
    {
        rule.reset();
        manager.closeAudioDevice();
        settings.reset();
        folder.deleteRecursively();
    }

    DeviceRule& makeRule()
    {
        rule = std::make_unique<DeviceRule> (manager, *settings);
        rule->onChange = [this] { ++changes; };
        return *rule;
    }

    // No device open and none named in the setup, as after a device the system took away.
    void closeDevice()
    {
        auto setup = manager.getAudioDeviceSetup();
        setup.inputDeviceName = setup.outputDeviceName = {};
        manager.setAudioDeviceSetup (setup, false);
    }

    static DeviceRule::Device jackSystem() { return { "JACK", "system", "system" }; }

    JackServer jack;
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    vesk::AudioDevices manager;
    juce::File folder;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<DeviceRule> rule;
    int changes = 0;
};

TEST_F (DeviceRuleOnJack, StoreOpensTheDeviceAndWritesTheKeysOnlyAfterSuccess)
{
    auto& r = makeRule();
    r.armed = true;

    r.store ("JACK", "nosuch", "nosuch", {});
    EXPECT_EQ (changes, 1);
    EXPECT_TRUE (r.rule.empty());
    EXPECT_EQ (r.message, "No such device: nosuch");
    EXPECT_FALSE (settings->containsKey (vesk::settings::kAudioType));
    EXPECT_FALSE (folder.getChildFile ("settings.xml").existsAsFile());

    // Both names empty: the type's default devices.
    r.store ("JACK", "", "", {});
    EXPECT_EQ (changes, 2);
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (r.current(), jackSystem());
    EXPECT_EQ (r.rule, jackSystem());
    EXPECT_TRUE (r.matches());
    EXPECT_TRUE (r.message.empty());
    EXPECT_EQ (r.outputsText, "0,1");

    juce::PropertiesFile reread (folder.getChildFile ("settings.xml"), juce::PropertiesFile::Options());
    EXPECT_EQ (reread.getValue (vesk::settings::kAudioType), "JACK");
    EXPECT_EQ (reread.getValue (vesk::settings::kAudioInput), "system");
    EXPECT_EQ (reread.getValue (vesk::settings::kAudioOutput), "system");
    EXPECT_EQ (reread.getValue (vesk::settings::kAudioOutputs), "0,1");

    // The dummy device runs at 48 kHz only: it is noted as taking its highest rate.
    const auto* note = r.findNote (jackSystem());
    ASSERT_NE (note, nullptr);
    EXPECT_EQ (note->rate, 48000.0);
    EXPECT_TRUE (note->accepted);

    // A later failed choice leaves the stored rule, the keys and the open device alone.
    r.store ("JACK", "system", "nosuch", { 2 });
    EXPECT_EQ (r.rule, jackSystem());
    EXPECT_EQ (settings->getValue (vesk::settings::kAudioOutputs), "0,1");
    EXPECT_EQ (r.current(), jackSystem());
    EXPECT_NE (manager.getCurrentAudioDevice(), nullptr);

    // A new rule reads back from the keys.
    DeviceRule again (manager, *settings);
    EXPECT_EQ (again.rule, jackSystem());
    EXPECT_EQ (again.outputsText, "0,1");
}

TEST_F (DeviceRuleOnJack, AppliesTheStoredOutputsWithinTheDevicesCount)
{
    auto& r = makeRule();
    struct Case { const char* stored; const char* active; };
    for (const Case c : { Case { "1,3,9", "1,3" }, Case { "9", "0,1" }, Case { "2", "2" }, Case { "", "0,1" } })
    {
        EXPECT_TRUE (r.apply (jackSystem(), c.stored)) << c.stored << ": " << r.message;
        // The device's active outputs follow the server's notices of the connections, which come
        // on the server's thread and then through the queue.
        EXPECT_TRUE (testwait::until ([&r, &c] { return r.activeOutputs() == c.active; })) << c.stored << ": " << r.activeOutputs();
        EXPECT_EQ (r.lastApplied, jackSystem());
    }

    // A failure reopens what was open before, with its outputs, and keeps the first sentence.
    EXPECT_FALSE (r.apply ({ "JACK", "nosuch", "nosuch" }, "0,1"));
    EXPECT_EQ (r.message, "No such device: nosuch");
    EXPECT_EQ (r.current(), jackSystem());
    EXPECT_TRUE (testwait::until ([&r] { return r.activeOutputs() == "0,1"; }))
        << (manager.getCurrentAudioDevice() == nullptr ? "no device open" : r.activeOutputs());
}

TEST_F (DeviceRuleOnJack, RetriesOnTheBackOffScheduleOnly)
{
    auto& r = makeRule();
    r.rule = jackSystem();
    r.outputsText = "0,1";

    r.retries = 1;
    r.retry (0);
    EXPECT_EQ (manager.getCurrentAudioDevice(), nullptr) << "not armed: nothing happens";

    r.armed = true;
    // Starts near the end of the 32-bit millisecond counter so the wait crosses the wrap.
    const std::uint32_t start = 0xffffff00u;
    for (int n = 1; n <= 7; ++n)
    {
        closeDevice();
        r.retries = n;
        r.lastTry = start;
        const auto wait = DeviceRule::retryDelayMs (n);
        changes = 0;
        r.retry (start + wait - 1);
        EXPECT_EQ (manager.getCurrentAudioDevice(), nullptr) << "retry " << n << " too early";
        EXPECT_EQ (changes, 0);
        EXPECT_EQ (r.retries, n);

        r.retry (start + wait);
        EXPECT_NE (manager.getCurrentAudioDevice(), nullptr) << "retry " << n << " after " << wait << " ms";
        EXPECT_EQ (r.retries, 0);
        EXPECT_EQ (changes, 1);

        // Once the remembered device is open there is nothing to retry.
        r.retries = n;
        r.retry (start + 100000);
        EXPECT_EQ (changes, 1);
    }

    // A remembered device found absent when its turn comes is not tried: the retries end, and
    // from then on it is looked for after 1, 2, 4, 8 and 16 s, then every 30 s.
    closeDevice();
    r.rule = { "JACK", "gone", "gone" };
    r.retries = 3;
    r.lastTry = 0;
    changes = 0;
    std::uint32_t at = 1000000;
    r.retry (at);
    EXPECT_EQ (manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (r.retries, 0);
    EXPECT_EQ (changes, 1);
    ASSERT_EQ (r.lastLook, at);
    for (const std::uint32_t wait : { 1000u, 2000u, 4000u, 8000u, 16000u, 30000u, 30000u })
    {
        r.retry (at + wait - 1);
        EXPECT_EQ (r.lastLook, at) << "a look before the " << wait << " ms wait ended";
        at += wait;
        r.retry (at);
        EXPECT_EQ (r.lastLook, at) << "no look once the " << wait << " ms wait ended";
    }
    EXPECT_EQ (manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (changes, 1) << "a look that finds nothing tells nothing";

    // The user picks it again, absent still: the next look comes a second after the last one.
    r.store ("JACK", "gone", "gone", {});
    EXPECT_EQ (changes, 2);
    r.retry (at + 999);
    EXPECT_EQ (r.lastLook, at);
    r.retry (at + 1000);
    EXPECT_EQ (r.lastLook, at + 1000);

    // The remembered device present again: the next look, a second after that one, opens it with
    // its outputs; once it has gone again the looks start again from a second.
    at += 1000;
    closeDevice();
    r.rule = jackSystem();
    r.outputsText = "1,2";
    r.retry (at + 999);
    EXPECT_EQ (manager.getCurrentAudioDevice(), nullptr) << "too early for the next look";
    at += 1000;
    r.retry (at);
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (r.matches());
    EXPECT_EQ (r.activeOutputs(), "1,2");
    EXPECT_EQ (changes, 3);
    closeDevice();
    r.rule = { "JACK", "gone", "gone" };
    r.retry (at + 999);
    EXPECT_EQ (r.lastLook, at);
    r.retry (at + 1000);
    EXPECT_EQ (r.lastLook, at + 1000);
}

TEST_F (DeviceRuleOnJack, ChangeMessagesWaitForArmingThenSwitchOnEveryInput)
{
    auto& r = makeRule();
    manager.initialise (2, 2, nullptr, false);
    manager.setCurrentAudioDeviceType ("JACK", true);
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
    ASSERT_TRUE (testwait::throughQueue()); // the manager's change messages are delivered by now
    EXPECT_EQ (changes, 0) << "change messages are ignored until armed";
    EXPECT_EQ (manager.getAudioDeviceSetup().inputChannels.countNumberOfSetBits(), 2);

    r.armed = true;
    manager.sendChangeMessage();
    ASSERT_TRUE (testwait::until ([&] { return changes > 0; }));
    EXPECT_TRUE (r.inputsOpened);
    EXPECT_EQ (r.lastSeen, jackSystem());
    ASSERT_TRUE (testwait::until ([&] { return manager.getAudioDeviceSetup().inputChannels.countNumberOfSetBits() == 4; }));
    EXPECT_EQ (manager.getCurrentAudioDevice()->getActiveInputChannels().countNumberOfSetBits(), 4);

    // A remembered device that is open and present needs no retry.
    r.rule = jackSystem();
    manager.sendChangeMessage();
    ASSERT_TRUE (testwait::throughQueue());
    EXPECT_EQ (r.retries, 0);
}

TEST_F (DeviceRuleOnJack, StartOpensTheRememberedDeviceOrTheDefault)
{
    settings->setValue (vesk::settings::kAudioType, "JACK");
    settings->setValue (vesk::settings::kAudioInput, "system");
    settings->setValue (vesk::settings::kAudioOutput, "system");
    settings->setValue (vesk::settings::kAudioOutputs, "1");
    auto& r = makeRule();
    EXPECT_FALSE (r.armed);
    r.start();
    EXPECT_TRUE (r.armed);
    EXPECT_TRUE (r.matches());
    EXPECT_EQ (r.retries, 0);
    EXPECT_EQ (r.activeOutputs(), "1");

    // A remembered device that cannot be opened counts a retry and leaves a default open.
    manager.closeAudioDevice();
    r.rule = { "JACK", "system", "absent" };
    r.start();
    EXPECT_EQ (r.retries, 1);
    EXPECT_EQ (r.message, "No such device: absent");
}
