// Waiting on a compositor connection: only events for SDL's queue end the wait or call for
// SDL's pump; events for a queue of the presenter's own are read into it on the way. The
// compositor is libwayland's own server in this process, on the other end of a socket pair, so
// what it has sent is on the socket before the wait begins.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-server.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/sdl/event_wait.h"

namespace boxel {
namespace {

constexpr int kShortMs = 50;

class CompositorPair : public testing::Test {
 protected:
  void SetUp() override {
    server_ = wl_display_create();
    ASSERT_NE(server_, nullptr);
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    client_ = wl_client_create(server_, ends[0]);
    ASSERT_NE(client_, nullptr);
    display_ = wl_display_connect_to_fd(ends[1]);
    ASSERT_NE(display_, nullptr);
    own_ = wl_display_create_queue(display_);
    onOwn_ = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(onOwn_), own_);
    ASSERT_EQ(pipe2(wake_, O_CLOEXEC), 0);
  }
  void TearDown() override {
    for (wl_callback* callback : callbacks_) wl_callback_destroy(callback);
    if (onOwn_ != nullptr) wl_proxy_wrapper_destroy(onOwn_);
    if (own_ != nullptr) wl_event_queue_destroy(own_);
    if (display_ != nullptr) wl_display_disconnect(display_);
    if (client_ != nullptr) wl_client_destroy(client_);  // the server's display leaves its clients
    if (server_ != nullptr) wl_display_destroy(server_);
    close(wake_[0]);
    close(wake_[1]);
  }

  // A round trip's answer for SDL's queue or for the presenter's: the compositor takes the
  // request and sends its answer, which then waits on the socket.
  void answerOn(bool sdlQueue) {
    static constexpr wl_callback_listener kDone{
        [](void* data, wl_callback*, std::uint32_t) { ++*static_cast<int*>(data); }};
    wl_callback* callback = wl_display_sync(sdlQueue ? display_ : onOwn_);
    wl_callback_add_listener(callback, &kDone, sdlQueue ? &sdlDone_ : &ownDone_);
    callbacks_.push_back(callback);
    wl_display_flush(display_);
    wl_event_loop_dispatch(wl_display_get_event_loop(server_), 0);
    wl_display_flush_clients(server_);
  }
  bool socketHasBytes() {
    pollfd readable{wl_display_get_fd(display_), POLLIN, 0};
    return poll(&readable, 1, 0) > 0;
  }
  // Dispatches both queues without reading the socket: what the wait read into them.
  void dispatchRead() {
    wl_display_dispatch_pending(display_);
    wl_display_dispatch_queue_pending(display_, own_);
  }

  wl_display* server_ = nullptr;
  wl_client* client_ = nullptr;
  wl_display* display_ = nullptr;
  wl_event_queue* own_ = nullptr;
  wl_display* onOwn_ = nullptr;
  std::vector<wl_callback*> callbacks_;
  int wake_[2] = {-1, -1};
  int sdlDone_ = 0;
  int ownDone_ = 0;
};

struct Arrival {
  const char* name;
  bool forSdl;
  bool forPresenter;
};

constexpr Arrival kArrivals[] = {
    {"nothing", false, false},
    {"only the presenter's", false, true},
    {"only SDL's", true, false},
    {"both", true, true},
};

TEST_F(CompositorPair, OnlyEventsForSdlEndTheWaitAndTheRestAreReadIntoTheirQueue) {
  for (const Arrival& arrival : kArrivals) {
    SCOPED_TRACE(arrival.name);
    sdlDone_ = ownDone_ = 0;
    if (arrival.forSdl) answerOn(true);
    if (arrival.forPresenter) answerOn(false);
    EXPECT_EQ(wayland::waitForEvents(display_, wake_[0], kShortMs), arrival.forSdl);
    EXPECT_FALSE(socketHasBytes()) << "what arrived was left on the socket";
    dispatchRead();
    EXPECT_EQ(sdlDone_, arrival.forSdl ? 1 : 0);
    EXPECT_EQ(ownDone_, arrival.forPresenter ? 1 : 0);
  }
}

TEST_F(CompositorPair, EventsWaitForSdlOnlyWhenSdlsQueueHasSome) {
  for (const Arrival& arrival : kArrivals) {
    SCOPED_TRACE(arrival.name);
    sdlDone_ = ownDone_ = 0;
    if (arrival.forSdl) answerOn(true);
    if (arrival.forPresenter) answerOn(false);
    // Without a look at the connection nothing is read or found ...
    EXPECT_FALSE(wayland::eventsWaiting(display_, false));
    EXPECT_EQ(socketHasBytes(), arrival.forSdl || arrival.forPresenter);
    // ... with one, what arrived is read, and counts only if it is SDL's, also once read.
    EXPECT_EQ(wayland::eventsWaiting(display_, true), arrival.forSdl);
    EXPECT_EQ(wayland::eventsWaiting(display_, false), arrival.forSdl);
    EXPECT_FALSE(socketHasBytes());
    dispatchRead();
    EXPECT_EQ(sdlDone_, arrival.forSdl ? 1 : 0);
    EXPECT_EQ(ownDone_, arrival.forPresenter ? 1 : 0);
  }
}

TEST_F(CompositorPair, AStopSignalsWakeUpEndsTheWait) {
  answerOn(false);
  ASSERT_EQ(write(wake_[1], "x", 1), 1);
  EXPECT_TRUE(wayland::waitForEvents(display_, wake_[0], -1));
}

TEST_F(CompositorPair, ALostConnectionEndsTheWaitForSdlsPumpToFind) {
  answerOn(false);
  wl_client_destroy(client_);  // closes the compositor's end
  client_ = nullptr;
  EXPECT_TRUE(wayland::waitForEvents(display_, wake_[0], -1));
  EXPECT_NE(wl_display_get_error(display_), 0);
}

}  // namespace
}  // namespace boxel
