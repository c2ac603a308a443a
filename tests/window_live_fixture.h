#pragma once

// The window as a live client of a KISS TCP server of our own.

#include <QTest>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "tests/test_kiss_server.h"
#include "tests/window_fixture.h"

namespace vormak {

class WindowLiveTest : public WindowTest {
 protected:
  // Waits, with the window's events running, until `condition` holds.
  static bool Eventually(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, 20000);
  }
  bool StatusIs(const QString& text) {
    const bool seen = Eventually([&] { return Status() == text; });
    EXPECT_EQ(Status(), text);
    return seen;
  }
  std::string Server() const { return "127.0.0.1:" + std::to_string(server_.Port()); }
  std::optional<test::ServerClient> Accept() {
    // The window's socket connects from its event loop; the kernel completes
    // the handshake, so accepting right after running the events finds it.
    std::optional<test::ServerClient> client;
    Eventually([&] {
      client = server_.Accept(std::chrono::milliseconds(1));
      return client.has_value();
    });
    return client;
  }

  test::TestKissServer server_;
};

}  // namespace vormak
