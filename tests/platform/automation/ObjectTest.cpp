/*
 * Exercises late-bound access to automation objects, their events and their printed description.
 * Gadget::Table binds member names to accessors and lambdas, and Members returns it to the base
 * class, so a call such as kx::LetProperty with "Size" ends in SetSize. SetSize in turn notifies
 * the event sink, which may alter the stored value. The same table also supplies the members of
 * the type description.
 */
#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include <kolvex/automation/AutomationError.h>
#include <kolvex/automation/EventSource.h>
#include <kolvex/automation/Object.h>
#include <kolvex/automation/TypeDescription.h>

using kxtest::ErrorOf;
using kxtest::ScopedEnv;

namespace {

// A small automation class with every kind of member.
class Gadget : public kx::Object {
public:
    struct Events {
        virtual ~Events() = default;
        virtual void Changed(int32_t& p_nValue) = 0;
    };

    std::string TypeName() const override { return "Gadget"; }
    int32_t Size() const { return m_nSize; }
    void SetSize(int32_t p_n) {
        // The value is stored before the sink is called, and the sink gets the field itself.
        // Whatever the handler writes is therefore the new size, and no second event follows from
        // that write.
        m_nSize = p_n;
        if (auto* sink = m_oEvents.EventSink()) {
            sink->Changed(m_nSize);   // the holder may change it by reference
        }
    }
    kx::VBool Enabled() const { return m_bEnabled; }
    void SetEnabled(kx::VBool p_b) { m_bEnabled = p_b; }
    std::shared_ptr<Gadget> Child() const { return m_oChild; }
    void SetChild(std::shared_ptr<Gadget> p_o) { m_oChild = std::move(p_o); }
    void Fail() { kx::RaiseRunTime(kx::rteInvalidPropertyValue, "bad size"); }
    kx::EventSource<Events>& Source() { return m_oEvents; }

    static const kx::MemberTable& Table() {
        using B = kx::Bind<Gadget>;
        // Built once, on the first call, and kept until the program ends, so its address can be
        // stored, as the type description test does.
        static const kx::MemberTable table{
            B::Prop("Size", &Gadget::Size, &Gadget::SetSize).Help("How big it is."),
            B::BoolProp("Enabled", &Gadget::Enabled, &Gadget::SetEnabled),
            B::Prop("Child", &Gadget::Child, &Gadget::SetChild),
            B::Method("Fail", &Gadget::Fail),
            B::Method("Twice",
                      [](Gadget& self, kx::Args a) -> kx::Variant {
                          // Has to come before a[0] is read: a call without arguments raises error
                          // 450 here instead of reading past the list.
                          kx::detail::ExpectArgs(a, 1);
                          // Taken out before a[0] is overwritten, because the result needs the
                          // original number. With 5 passed and a size of 1, the caller's argument
                          // becomes 10 and the result is 6.
                          int32_t n = a[0].ToLong();
                          a[0] = kx::Variant(n * 2);   // written back by reference
                          return kx::Variant(n + self.Size());
                      }),
            B::Get("ReadOnly", [](Gadget&) { return std::string("fixed"); }).Hidden(),
        };
        return table;
    }

protected:
    const kx::MemberTable& Members() const override { return Table(); }

private:
    int32_t m_nSize = 0;
    kx::VBool m_bEnabled = kx::vbFalse;
    std::shared_ptr<Gadget> m_oChild;
    kx::EventSource<Events> m_oEvents;
};


} // namespace

TEST(LateBound, MembersByNameWithoutRegardToCase) {
    auto g = std::make_shared<Gadget>();
    // Both pointers share one object, so what is written by name through o can be checked through
    // the typed g.
    kx::ObjectRef o = g;
    // The text is converted to the setter's int32_t, so "12" arrives as the number 12.
    kx::LetProperty(o, "sIZE", kx::Variant("12"));
    EXPECT_EQ(g->Size(), 12);
    EXPECT_EQ(kx::GetProperty(o, "Size").ToLong(), 12);
    kx::LetProperty(o, "Enabled", kx::Variant(1));
    // A Boolean property stores true as -1, whatever nonzero number was assigned.
    EXPECT_EQ(g->Enabled(), -1);
    EXPECT_EQ(kx::GetProperty(o, "enabled").Type(), kx::Variant::EType::vtBoolean);
    // A hidden member is still reachable by name.
    EXPECT_EQ(kx::GetProperty(o, "readonly").ToString(), "fixed");
}

TEST(LateBound, ObjectPropertiesAreSetNotLet) {
    auto g = std::make_shared<Gadget>();
    auto child = std::make_shared<Gadget>();
    kx::ObjectRef o = g;
    kx::SetProperty(o, "Child", kx::Variant(child));
    EXPECT_EQ(g->Child(), child);
    // Let is refused for an object property even when the value is a fitting object, with the same
    // number as a missing member. Set with a value that is no object is a type mismatch instead.
    EXPECT_EQ(ErrorOf([&] { kx::LetProperty(o, "Child", kx::Variant(child)); }), 438);
    EXPECT_EQ(ErrorOf([&] { kx::SetProperty(o, "Child", kx::Variant(5)); }), 13);
    // Setting a null object is allowed and releases the child.
    kx::SetProperty(o, "Child", kx::Variant(nullptr));
    EXPECT_EQ(g->Child(), nullptr);
}

TEST(LateBound, MissingMembersAndWrongKinds) {
    kx::ObjectRef o = std::make_shared<Gadget>();
    EXPECT_EQ(ErrorOf([&] { kx::GetProperty(o, "Colour"); }), 438);
    // The member exists but was bound with a getter only, so writing to it counts as an
    // unsupported member.
    EXPECT_EQ(ErrorOf([&] { kx::LetProperty(o, "ReadOnly", kx::Variant("x")); }), 438);
    EXPECT_EQ(ErrorOf([&] { kx::CallMethod(o, "Twice"); }), 450);
    // A null object is reported as error 91, before the name can matter.
    EXPECT_EQ(ErrorOf([&] { kx::GetProperty(nullptr, "Size"); }), 91);
}

TEST(LateBound, MemberErrorsReachTheCallerUnchanged) {
    kx::ObjectRef o = std::make_shared<Gadget>();
    try {
        kx::CallMethod(o, "Fail");
        FAIL() << "no error";
    } catch (const kx::AutomationError& e) {
        // The number of kx::rteInvalidPropertyValue, as raised inside Gadget::Fail; the late-bound
        // call must not replace it with an error of its own.
        EXPECT_EQ(e.Number(), 380);
        EXPECT_EQ(e.Description(), "bad size");
    }
    EXPECT_EQ(ErrorOf([&] { kx::LetProperty(o, "Size", kx::Variant("big")); }), 13);
}

TEST(LateBound, ByReferenceArgumentsAreWrittenBack) {
    auto g = std::make_shared<Gadget>();
    g->SetSize(1);
    // The list is a named variable because the method writes into it, and the new value is read
    // from it after the call.
    std::vector<kx::Variant> args{kx::Variant(5)};
    kx::Variant result = g->Invoke("twice", kx::ECallKind::ckMethod, args);
    EXPECT_EQ(result.ToLong(), 6);
    EXPECT_EQ(args[0].ToLong(), 10);
    // A read of a method's result runs the method, as late binding does.
    std::vector<kx::Variant> again{kx::Variant(1)};
    // The size is still 1, so the result is 1 + 1.
    EXPECT_EQ(g->Invoke("Twice", kx::ECallKind::ckGet, again).ToLong(), 2);
}

TEST(Events, TheHolderReactsAtOnceAndMayChangeByReference) {
    struct Holder : Gadget::Events {
        int nCalls = 0;
        void Changed(int32_t& p_nValue) override {
            ++nCalls;
            // Writes straight into the gadget's size field, which is why Size returns 99 below and
            // not the 4 that was set.
            p_nValue = 99;
        }
    } holder;
    Gadget g;
    g.SetSize(3);   // no sink yet: nothing happens
    g.Source().SetEventSink(&holder);
    g.SetSize(4);
    EXPECT_EQ(holder.nCalls, 1);
    EXPECT_EQ(g.Size(), 99);
    // A null pointer detaches the holder; the next change is stored without a call, so the count
    // stays at 1.
    g.Source().SetEventSink(nullptr);
    g.SetSize(5);
    EXPECT_EQ(holder.nCalls, 1);
}

TEST(TypeDescription, PrintsMembersWithHelpAndIdentifiers) {
    kx::TypeLibraryDescription lib;
    lib.sName = "Demo";
    lib.sLibid = "{00000000-0000-0000-0000-000000000001}";
    kx::TypeDescription t;
    t.sName = "Gadget";
    t.sClsid = "{00000000-0000-0000-0000-000000000002}";
    t.bCreatable = true;
    // A pointer to the shared static table and not a copy, so the table has to outlive the
    // description.
    t.pMembers = &Gadget::Table();
    t.aEvents.push_back({"Changed", "(p_nValue As Long)", "Raised on change."});
    lib.aTypes.push_back(t);
    std::string text = lib.Print();
    EXPECT_NE(text.find("class Gadget  clsid {00000000-0000-0000-0000-000000000002}  creatable"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\"How big it is.\""), std::string::npos);
    // Hidden members are printed with a mark and not left out.
    EXPECT_NE(text.find("get ReadOnly  hidden"), std::string::npos) << text;
    EXPECT_NE(text.find("event Changed(p_nValue As Long)"), std::string::npos);
    // Find ignores case and returns the address of the entry inside aTypes, not a copy.
    EXPECT_EQ(lib.Find("gadget"), &lib.aTypes[0]);
}
