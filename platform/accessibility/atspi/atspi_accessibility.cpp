// Accessibility over AT-SPI2 (libatspi). libatspi is not thread-safe and dispatches its
// D-Bus traffic from the GLib default main context, so one worker thread owns that context
// from start to end: it runs the main loop, receives the events and makes every libatspi
// call. The console thread hands it work through g_main_context_invoke and waits for the
// answer; the worker never touches system state, it only queues events and posts
// kAccessibleEvent. Without an accessibility bus the worker ends at once and nothing arrives.
#include "platform/accessibility/atspi/atspi_accessibility.hpp"

#include <atspi/atspi.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/accessibility/atspi/atspi_roles.hpp"
#include "platform/library/host_library.hpp"
#include "platform/message_queue.hpp"
#include "platform/text/codepage.hpp"

namespace platform {
namespace {

using namespace std::chrono_literals;

// The functions of libatspi (and of GLib and GObject under it) this backend calls, loaded when
// a script first asks for another program's focus or objects.
// clang-format off
#define ORAVEN_ATSPI_FUNCTIONS(F) \
  F(atspi_accessible_get_child_at_index) F(atspi_accessible_get_child_count) \
  F(atspi_accessible_get_component_iface) F(atspi_accessible_get_name) \
  F(atspi_accessible_get_role) F(atspi_accessible_get_state_set) \
  F(atspi_accessible_get_text_iface) F(atspi_accessible_get_value_iface) \
  F(atspi_component_contains) F(atspi_component_get_accessible_at_point) \
  F(atspi_component_get_extents) F(atspi_event_listener_deregister) \
  F(atspi_event_listener_new) F(atspi_event_listener_register) F(atspi_exit) \
  F(atspi_get_a11y_bus) F(atspi_get_desktop) F(atspi_init) F(atspi_set_timeout) \
  F(atspi_state_set_contains) F(atspi_text_get_character_count) F(atspi_text_get_text) \
  F(atspi_value_get_current_value) F(g_boxed_free) F(g_clear_error) F(g_free) \
  F(g_main_context_acquire) F(g_main_context_default) F(g_main_context_invoke_full) \
  F(g_main_context_release) F(g_main_loop_new) F(g_main_loop_quit) F(g_main_loop_run) \
  F(g_main_loop_unref) F(g_object_ref) F(g_object_unref) F(g_snprintf) F(g_str_has_prefix) \
  F(atspi_event_get_type)
// clang-format on
struct AtspiFunctions {
  ORAVEN_ATSPI_FUNCTIONS(ORAVEN_HOST_FUNCTION)
};
#define ORAVEN_ATSPI_ENTRY(function) ORAVEN_HOST_FUNCTION_ENTRY(AtspiFunctions, function)
constexpr HostFunction kAtspiFunctions[] = {ORAVEN_ATSPI_FUNCTIONS(ORAVEN_ATSPI_ENTRY)};

// Null when libatspi is missing: no worker starts, as without an accessibility bus. Never
// freed (the worker may still be ending at exit).
const AtspiFunctions* LoadedAtspi() {
  static const AtspiFunctions* const table =
      LoadHostTable<AtspiFunctions>("atspi", {"libatspi.so.0"}, kAtspiFunctions).release();
  return table;
}

// Only called once the worker runs, so the table is there.
const AtspiFunctions& Atspi() {
  return *LoadedAtspi();
}

// Objects of this many recent events stay referenced; older ones are let go.
constexpr size_t kKeptObjects = 128;
// A call into another program answers within libatspi's own timeouts; this bounds the wait
// for the worker as a whole.
constexpr auto kWorkerAnswerLimit = 10s;
constexpr int kCallTimeoutMs = 800;
constexpr int kStartupTimeoutMs = 2000;
constexpr const char* kFocusEvent = "object:state-changed:focused";
constexpr const char* kForegroundEvent = "window:activate";

bool NonEmpty(const char* value) {
  return value != nullptr && *value != '\0';
}

// Whether a bus could be reached without libdbus starting a session bus of its own (its X11
// autolaunch would leave a daemon behind).
bool BusConfigured() {
  if (NonEmpty(std::getenv("AT_SPI_BUS_ADDRESS"))) return true;
  if (NonEmpty(std::getenv("DBUS_SESSION_BUS_ADDRESS"))) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ignored;
  return NonEmpty(runtime) && std::filesystem::exists(std::string(runtime) + "/bus", ignored);
}

std::string FromUtf8(gchar* text) {
  if (text == nullptr) return {};
  std::string converted = Utf8ToCp1252(text);
  Atspi().g_free(text);
  return converted;
}

bool Failed(GError*& error) {
  if (error == nullptr) return false;
  Atspi().g_clear_error(&error);
  return true;
}

std::string NumberText(double value) {
  char buffer[64];
  Atspi().g_snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

// An edit field's text, or a ranged control's number, as Active Accessibility gives its value.
std::string ReadValue(AtspiAccessible* object, AtspiStateSet* states, AtspiRole role) {
  GError* error = nullptr;
  if (AtspiValue* value = Atspi().atspi_accessible_get_value_iface(object)) {
    const double current = Atspi().atspi_value_get_current_value(value, &error);
    Atspi().g_object_unref(value);
    return Failed(error) ? std::string() : NumberText(current);
  }
  const bool editable =
      states != nullptr && Atspi().atspi_state_set_contains(states, ATSPI_STATE_EDITABLE);
  if (!editable || role == ATSPI_ROLE_PASSWORD_TEXT) return {};
  AtspiText* text = Atspi().atspi_accessible_get_text_iface(object);
  if (text == nullptr) return {};
  const gint count = Atspi().atspi_text_get_character_count(text, &error);
  gchar* contents = Failed(error) ? nullptr : Atspi().atspi_text_get_text(text, 0, count, &error);
  Atspi().g_object_unref(text);
  if (Failed(error)) return {};
  return FromUtf8(contents);
}

std::optional<ScreenRect> ReadLocation(AtspiAccessible* object) {
  AtspiComponent* component = Atspi().atspi_accessible_get_component_iface(object);
  if (component == nullptr) return std::nullopt;
  GError* error = nullptr;
  AtspiRect* extents =
      Atspi().atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error);
  Atspi().g_object_unref(component);
  if (Failed(error) || extents == nullptr) return std::nullopt;
  const ScreenRect rect{extents->x, extents->y, extents->width, extents->height};
  Atspi().g_free(extents);
  return rect;
}

// Worker thread. nullopt when the object is gone.
std::optional<AccessibleInfo> Describe(AtspiAccessible* object) {
  GError* error = nullptr;
  const AtspiRole role = Atspi().atspi_accessible_get_role(object, &error);
  if (Failed(error)) return std::nullopt;
  AccessibleInfo info;
  info.role = ActiveAccessibilityRole(role);
  if (info.role == 0) return info;
  info.role_text = std::string(RoleName(info.role));
  info.location = ReadLocation(object);
  info.name = FromUtf8(Atspi().atspi_accessible_get_name(object, &error));
  Failed(error);
  AtspiStateSet* states = Atspi().atspi_accessible_get_state_set(object);
  if (states != nullptr) {
    info.checked = Atspi().atspi_state_set_contains(states, ATSPI_STATE_CHECKED);
    info.unavailable = !Atspi().atspi_state_set_contains(states, ATSPI_STATE_ENABLED);
  }
  info.value = ReadValue(object, states, role);
  if (states != nullptr) Atspi().g_object_unref(states);
  return info;
}

bool Contains(AtspiAccessible* object, int x, int y) {
  AtspiComponent* component = Atspi().atspi_accessible_get_component_iface(object);
  if (component == nullptr) return false;
  GError* error = nullptr;
  const bool inside =
      Atspi().atspi_component_contains(component, x, y, ATSPI_COORD_TYPE_SCREEN, &error);
  Atspi().g_object_unref(component);
  return !Failed(error) && inside;
}

bool IsActive(AtspiAccessible* window) {
  AtspiStateSet* states = Atspi().atspi_accessible_get_state_set(window);
  if (states == nullptr) return false;
  const bool active = Atspi().atspi_state_set_contains(states, ATSPI_STATE_ACTIVE);
  Atspi().g_object_unref(states);
  return active;
}

// The top-level window under the point, the active one first (it is in front); a new
// reference, or nullptr.
AtspiAccessible* WindowAt(int x, int y) {
  AtspiAccessible* desktop = Atspi().atspi_get_desktop(0);
  AtspiAccessible* found = nullptr;
  GError* error = nullptr;
  const gint apps = Atspi().atspi_accessible_get_child_count(desktop, &error);
  for (gint a = 0; a < apps && !Failed(error); ++a) {
    AtspiAccessible* app = Atspi().atspi_accessible_get_child_at_index(desktop, a, &error);
    if (app == nullptr) continue;
    const gint windows = Atspi().atspi_accessible_get_child_count(app, &error);
    for (gint w = 0; w < windows && !Failed(error); ++w) {
      AtspiAccessible* window = Atspi().atspi_accessible_get_child_at_index(app, w, &error);
      if (window == nullptr) continue;
      if (Contains(window, x, y) && (found == nullptr || IsActive(window))) {
        if (found != nullptr) Atspi().g_object_unref(found);
        found = window;
      } else {
        Atspi().g_object_unref(window);
      }
    }
    Atspi().g_object_unref(app);
  }
  Failed(error);
  Atspi().g_object_unref(desktop);
  return found;
}

// The innermost object at the point inside `object` (takes the reference, returns one).
AtspiAccessible* Innermost(AtspiAccessible* object, int x, int y) {
  for (int depth = 0; depth < 64; ++depth) {
    AtspiComponent* component = Atspi().atspi_accessible_get_component_iface(object);
    if (component == nullptr) break;
    GError* error = nullptr;
    AtspiAccessible* inner = Atspi().atspi_component_get_accessible_at_point(
        component, x, y, ATSPI_COORD_TYPE_SCREEN, &error);
    Atspi().g_object_unref(component);
    if (Failed(error) || inner == nullptr) break;
    if (inner == object) {
      Atspi().g_object_unref(inner);
      break;
    }
    Atspi().g_object_unref(object);
    object = inner;
  }
  return object;
}

class AtspiAccessibility : public Accessibility {
 public:
  ~AtspiAccessibility() override {
    if (message_key_ != 0) Messages().RemoveListener(message_key_);
    if (!worker_.joinable()) return;
    if (loop_ != nullptr) Atspi().g_main_loop_quit(loop_);  // thread-safe
    worker_.join();
  }

  void StartEvents(std::function<void(const AccessibleEvent&)> sink) override {
    sink_ = std::move(sink);
    if (message_key_ == 0) {
      message_key_ = Messages().AddListener(MessageId::kAccessibleEvent,
                                            [this](const Message&) { DeliverEvents(); });
    }
    if (!EnsureWorker()) return;
    OnWorker<bool>([this] { return Listen(true); }, false);
  }

  void StopEvents() override {
    if (message_key_ != 0) Messages().RemoveListener(message_key_);
    message_key_ = 0;
    if (running_) OnWorker<bool>([this] { return Listen(false); }, false);
    std::lock_guard lock(mutex_);
    arrived_.clear();
  }

  void DeliverEvents() override {
    std::deque<AccessibleEvent> events;
    {
      std::lock_guard lock(mutex_);
      events.swap(arrived_);
    }
    for (const AccessibleEvent& event : events) {
      if (sink_) sink_(event);
    }
  }

  std::optional<AccessibleInfo> DescribeEventObject(uint64_t token) override {
    if (!running_) return std::nullopt;
    return OnWorker<std::optional<AccessibleInfo>>(
        [this, token]() -> std::optional<AccessibleInfo> {
          AtspiAccessible* object = Kept(token);
          return object != nullptr ? Describe(object) : std::nullopt;
        },
        std::nullopt);
  }

  std::optional<AccessibleInfo> DescribeObjectAt(int x, int y) override {
    if (!EnsureWorker()) return std::nullopt;
    return OnWorker<std::optional<AccessibleInfo>>(
        [x, y]() -> std::optional<AccessibleInfo> {
          AtspiAccessible* window = WindowAt(x, y);
          if (window == nullptr) return std::nullopt;
          AtspiAccessible* object = Innermost(window, x, y);
          auto info = Describe(object);
          Atspi().g_object_unref(object);
          return info;
        },
        std::nullopt);
  }

 private:
  // ---- console thread

  // Starts the worker on first use; false when there is no accessibility bus.
  bool EnsureWorker() {
    if (tried_) return running_;
    tried_ = true;
    if (LoadedAtspi() == nullptr) return false;
    std::promise<bool> ready;
    std::future<bool> started = ready.get_future();
    worker_ = std::thread([this, promise = std::move(ready)]() mutable { Run(promise); });
    running_ = started.get();
    return running_;
  }

  // Runs `work` on the worker and waits for its answer; `fallback` if the worker is stuck.
  template <typename T>
  T OnWorker(std::function<T()> work, T fallback) {
    auto task = std::make_shared<std::packaged_task<T()>>(std::move(work));
    std::future<T> answer = task->get_future();
    using Holder = std::shared_ptr<std::packaged_task<T()>>;
    Atspi().g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (**static_cast<Holder*>(data))();
          return G_SOURCE_REMOVE;
        },
        new Holder(task), [](gpointer data) { delete static_cast<Holder*>(data); });
    if (answer.wait_for(kWorkerAnswerLimit) != std::future_status::ready) return fallback;
    return answer.get();
  }

  // ---- worker thread

  void Run(std::promise<bool>& ready) {
    GMainContext* context = Atspi().g_main_context_default();
    // Owning the context from the start keeps g_main_context_invoke from running work on the
    // calling thread before the loop turns.
    if (!Atspi().g_main_context_acquire(context)) {
      ready.set_value(false);
      return;
    }
    if (!BusConfigured() || Atspi().atspi_get_a11y_bus() == nullptr || Atspi().atspi_init() > 1) {
      Atspi().g_main_context_release(context);
      ready.set_value(false);
      return;
    }
    Atspi().atspi_set_timeout(kCallTimeoutMs, kStartupTimeoutMs);
    listener_ = Atspi().atspi_event_listener_new(&AtspiAccessibility::OnEvent, this, nullptr);
    loop_ = Atspi().g_main_loop_new(context, FALSE);
    ready.set_value(true);
    Atspi().g_main_loop_run(loop_);
    Listen(false);
    for (auto& [token, object] : kept_) {
      if (object != nullptr) Atspi().g_object_unref(object);
      object = nullptr;
    }
    Atspi().g_object_unref(listener_);
    Atspi().g_main_loop_unref(loop_);
    Atspi().atspi_exit();
    Atspi().g_main_context_release(context);
  }

  bool Listen(bool on) {
    if (listening_ == on) return true;
    GError* error = nullptr;
    for (const char* type : {kFocusEvent, kForegroundEvent}) {
      if (on) {
        Atspi().atspi_event_listener_register(listener_, type, &error);
      } else {
        Atspi().atspi_event_listener_deregister(listener_, type, &error);
      }
      Failed(error);
    }
    listening_ = on;
    return true;
  }

  // GTK reports each focus gain twice in a row; one focus change is one event here, as it is
  // for the programs that follow focus elsewhere. A focus loss or a window change in between
  // makes the next gain on the same object count again.
  bool Repeated(AtspiEvent* event, bool focus) {
    const bool same = focus && event->source == last_focused_;
    last_focused_ = focus ? event->source : nullptr;
    return same;
  }

  static void OnEvent(AtspiEvent* event, void* data) {
    auto* self = static_cast<AtspiAccessibility*>(data);
    const bool focus = Atspi().g_str_has_prefix(event->type, kFocusEvent) && event->detail1 != 0;
    const bool foreground = Atspi().g_str_has_prefix(event->type, kForegroundEvent);
    const bool counted = (focus || foreground) && !self->Repeated(event, focus);
    if (counted && self->listening_ && event->source != nullptr) {
      const uint64_t token = self->Keep(event->source);
      {
        std::lock_guard lock(self->mutex_);
        self->arrived_.push_back(
            {focus ? AccessibleEventKind::kFocus : AccessibleEventKind::kForeground, token});
      }
      Messages().Post({MessageId::kAccessibleEvent});
    }
    Atspi().g_boxed_free(Atspi().atspi_event_get_type(), event);
  }

  uint64_t Keep(AtspiAccessible* object) {
    const uint64_t token = ++last_token_;
    auto& slot = kept_[token % kKeptObjects];
    if (slot.second != nullptr) Atspi().g_object_unref(slot.second);
    slot = {token, static_cast<AtspiAccessible*>((Atspi().g_object_ref)(object))};
    return token;
  }

  AtspiAccessible* Kept(uint64_t token) const {
    const auto& slot = kept_[token % kKeptObjects];
    return slot.first == token ? slot.second : nullptr;
  }

  // Console thread.
  std::thread worker_;
  bool tried_ = false;
  bool running_ = false;
  int message_key_ = 0;
  std::function<void(const AccessibleEvent&)> sink_;
  // Shared: the events that arrived, waiting for the console thread.
  std::mutex mutex_;
  std::deque<AccessibleEvent> arrived_;
  // Worker thread (loop_ is set before the worker reports ready).
  GMainLoop* loop_ = nullptr;
  AtspiEventListener* listener_ = nullptr;
  bool listening_ = false;
  const AtspiAccessible* last_focused_ = nullptr;  // compared, never used
  uint64_t last_token_ = 0;
  std::array<std::pair<uint64_t, AtspiAccessible*>, kKeptObjects> kept_{};
};

}  // namespace

std::unique_ptr<Accessibility> CreateAtspiAccessibility() {
  return std::make_unique<AtspiAccessibility>();
}

}  // namespace platform
