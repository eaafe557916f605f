#pragma once
// A test of the add-on on a program's own header: a private registry store, the options of a
// keyed layout under key 1 in a scratch folder, and Qt's deferred deletions done between tests.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include "tests/support/TempRegistry.h"
#include <kolvex/qt/HeaderAddon.h>

namespace kxtest {

template <class Base = ::testing::Test> class AdoptedFixture : public Base {
protected:
    void TearDown() override {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    kx::qt::HeaderAddonOptions Options() const {
        kx::qt::HeaderAddonOptions o;
        o.sLayoutFile = (reg.Dir() / "columns.layout").string();
        o.nLayoutKey = 1;
        o.nKeyRole = Qt::UserRole;
        return o;
    }

    TempRegistry reg;
};

} // namespace kxtest
