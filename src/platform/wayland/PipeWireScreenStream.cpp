/*
 * Receives a shared screen's pictures from PipeWire. The constructor connects to `node` over the
 * given remote descriptor, runs a PipeWire thread loop, and waits for a first picture or an agreed
 * size. The loop thread's callbacks negotiate the format, copy the newest buffer into `latest`
 * under `mutex` and mark it fresh; grab(), on the reader's thread, swaps that into `current` and
 * hands out a pointer to it. The stream ends once, keeping its reason, when it errs or
 * disconnects, when the node leaves the registry, when a callback throws, or when end() is called;
 * every later grab throws that reason.
 */
#include "platform/wayland/PipeWireScreenStream.h"

#include "platform/system/MonotonicClock.h"
#include "platform/system/PlatformLog.h"
#include "platform/system/WorkerThread.h"

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace sablewick {

namespace {

// A compositor's timestamp further than this from our clock is on another clock, and the
// arrival time stands in for it.
constexpr double kClockAgreement = 1.0;
// The largest pointer picture the cursor metadata makes room for: 256×256 pixels at 4 bytes each,
// 262144 bytes before the headers.
constexpr int kMaxCursorSize = 256;

// Ties a PipeWire pixel layout to ours; every layout here has 4 bytes per pixel, which the row
// arithmetic in process() and grab() relies on.
struct FormatPair {
    spa_video_format pipewire;
    ScreenPixelFormat ours;
};
// Offered in this order; formatChanged() maps the negotiated format back through this table.
constexpr FormatPair kFormats[] = {
    {SPA_VIDEO_FORMAT_BGRx, ScreenPixelFormat::bgrx}, {SPA_VIDEO_FORMAT_BGRA, ScreenPixelFormat::bgra},
    {SPA_VIDEO_FORMAT_RGBx, ScreenPixelFormat::rgbx}, {SPA_VIDEO_FORMAT_RGBA, ScreenPixelFormat::rgba},
    {SPA_VIDEO_FORMAT_xRGB, ScreenPixelFormat::xrgb}, {SPA_VIDEO_FORMAT_xBGR, ScreenPixelFormat::xbgr},
    {SPA_VIDEO_FORMAT_ARGB, ScreenPixelFormat::argb}, {SPA_VIDEO_FORMAT_ABGR, ScreenPixelFormat::abgr},
};

// pw_init is called at most once per process, however many streams are made, and from whichever
// thread first needs it.
void initialisePipeWire()
{
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

// Builds the EnumFormat offer. In each SPA choice the first value is the default and the following
// ones are the alternatives (Enum) or the minimum and maximum (Range): BGRx preferred among the
// listed layouts, 1920×1080 within 1×1 to 16384×16384, 60 fps within 0 to 1000.
const spa_pod* videoFormats(spa_pod_builder& b)
{
    spa_pod_frame object;
    spa_pod_frame choice;
    spa_pod_builder_push_object(&b, &object, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
    spa_pod_builder_prop(&b, SPA_FORMAT_mediaType, 0);
    spa_pod_builder_id(&b, SPA_MEDIA_TYPE_video);
    spa_pod_builder_prop(&b, SPA_FORMAT_mediaSubtype, 0);
    spa_pod_builder_id(&b, SPA_MEDIA_SUBTYPE_raw);
    spa_pod_builder_prop(&b, SPA_FORMAT_VIDEO_format, 0);
    spa_pod_builder_push_choice(&b, &choice, SPA_CHOICE_Enum, 0);
    spa_pod_builder_id(&b, kFormats[0].pipewire);  // the preferred one
    for (const FormatPair& f : kFormats)
        spa_pod_builder_id(&b, f.pipewire);
    spa_pod_builder_pop(&b, &choice);
    spa_pod_builder_prop(&b, SPA_FORMAT_VIDEO_size, 0);
    spa_pod_builder_push_choice(&b, &choice, SPA_CHOICE_Range, 0);
    spa_pod_builder_rectangle(&b, 1920, 1080);
    spa_pod_builder_rectangle(&b, 1, 1);
    spa_pod_builder_rectangle(&b, 16384, 16384);
    spa_pod_builder_pop(&b, &choice);
    spa_pod_builder_prop(&b, SPA_FORMAT_VIDEO_framerate, 0);
    spa_pod_builder_push_choice(&b, &choice, SPA_CHOICE_Range, 0);
    spa_pod_builder_fraction(&b, 60, 1);
    spa_pod_builder_fraction(&b, 0, 1);
    spa_pod_builder_fraction(&b, 1000, 1);
    spa_pod_builder_pop(&b, &choice);
    return static_cast<const spa_pod*>(spa_pod_builder_pop(&b, &object));
}

// A metadata block of `size` bytes, or of any size from `minimum` up to it.
const spa_pod* metaParam(spa_pod_builder& b, spa_meta_type type, int size, int minimum = 0)
{
    spa_pod_frame object;
    spa_pod_builder_push_object(&b, &object, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta);
    spa_pod_builder_prop(&b, SPA_PARAM_META_type, 0);
    spa_pod_builder_id(&b, type);
    spa_pod_builder_prop(&b, SPA_PARAM_META_size, 0);
    // With cursor metadata, for example, the peer may pick anything from sizeof(spa_meta_cursor),
    // a position without a picture, up to the full size; a plain size is asked for when no smaller
    // minimum is given.
    if (minimum > 0 && minimum < size) {
        spa_pod_frame choice;
        spa_pod_builder_push_choice(&b, &choice, SPA_CHOICE_Range, 0);
        spa_pod_builder_int(&b, size);
        spa_pod_builder_int(&b, minimum);
        spa_pod_builder_int(&b, size);
        spa_pod_builder_pop(&b, &choice);
    } else {
        spa_pod_builder_int(&b, size);
    }
    return static_cast<const spa_pod*>(spa_pod_builder_pop(&b, &object));
}

}  // namespace

struct PipeWireScreenStream::State {
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    spa_hook streamListener{};
    pw_stream_events events{};
    pw_registry* registry = nullptr;
    spa_hook registryListener{};
    pw_registry_events registryEvents{};
    // The shared display's node id, compared with every removed registry object to notice it going
    // away.
    std::uint32_t node = 0;

    mutable std::mutex mutex;
    std::condition_variable arrived;
    int width = 0;                 // of the negotiated format
    int height = 0;
    std::optional<double> framesPerSecond;
    ScreenPixelFormat format = ScreenPixelFormat::bgrx;
    // Written by the loop thread and swapped out by grab(); both sides hold `mutex`, and after a
    // swap the old `current` storage is reused here by resize.
    std::vector<std::uint8_t> latest;  // guarded: the newest picture, rows packed
    double latestAt = 0;
    int latestWidth = 0;
    int latestHeight = 0;
    ScreenPixelFormat latestFormat = ScreenPixelFormat::bgrx;
    // Set by process() when a new picture lies in `latest`, cleared by grab() once it has taken
    // it.
    bool fresh = false;
    bool ended = false;
    std::string endReason;
    std::optional<QPointF> pointer;

    // Not guarded: only grab() touches it, and the frame it returns points into it until the next
    // grab swaps it away.
    std::vector<std::uint8_t> current;  // grab()'s picture; touched by the grabbing thread only
    int currentWidth = 0;
    int currentHeight = 0;
    ScreenPixelFormat currentFormat = ScreenPixelFormat::bgrx;

    // Runs on the loop thread when a format is agreed. A format missing from kFormats leaves
    // `format` as it was.
    void formatChanged(const spa_pod* param)
    {
        spa_video_info_raw info{};
        if (!param || spa_format_video_raw_parse(param, &info) < 0)
            return;
        {
            std::lock_guard lock(mutex);
            width = static_cast<int>(info.size.width);
            height = static_cast<int>(info.size.height);
            // A variable rate is bounded by its maximum; a fixed one is its own bound.
            const spa_fraction rate = info.max_framerate.num > 0 ? info.max_framerate : info.framerate;
            // 60/1 gives 60.0. A variable rate with framerate 0/1 and max_framerate 60/1 also
            // gives 60.0. No positive numerator or denominator leaves it unknown.
            framesPerSecond = rate.num > 0 && rate.denom > 0 ? std::optional<double>(double(rate.num) / rate.denom)
                                                             : std::nullopt;
            for (const FormatPair& f : kFormats)
                if (f.pipewire == info.format)
                    format = f.ours;
        }
        // The params point into this stack buffer, so they are handed to pw_stream_update_params
        // before it goes out of scope.
        std::uint8_t buffer[1024];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
        const int cursorSize = static_cast<int>(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap)) +
                               kMaxCursorSize * kMaxCursorSize * 4;
        // The header block carries the pts used for timing; the cursor block carries the pointer
        // position.
        const spa_pod* params[] = {metaParam(b, SPA_META_Header, sizeof(spa_meta_header)),
                                   // Only the position is read: a compositor that sends no picture of the
                                   // pointer fits as well as one that does.
                                   metaParam(b, SPA_META_Cursor, cursorSize, int(sizeof(spa_meta_cursor)))};
        pw_stream_update_params(stream, params, 2);
    }

    // Runs on the loop thread for each batch of filled buffers; copies the pixels out so the
    // buffer can go back at once.
    void process()
    {
        pw_buffer* buffer = pw_stream_dequeue_buffer(stream);
        if (!buffer)
            return;
        // Only the newest picture matters; older ones queued behind it go straight back.
        while (pw_buffer* newer = pw_stream_dequeue_buffer(stream)) {
            pw_stream_queue_buffer(stream, buffer);
            buffer = newer;
        }
        const double arrival = monotonicSeconds();
        spa_buffer* b = buffer->buffer;
        std::unique_lock lock(mutex);
        // The pointer position is taken even from a buffer whose pixels prove unusable below,
        // since the metadata stands apart from them.
        if (auto* cursor = static_cast<spa_meta_cursor*>(spa_buffer_find_meta_data(b, SPA_META_Cursor, sizeof(spa_meta_cursor)))) {
            if (spa_meta_cursor_is_valid(cursor))
                pointer = QPointF(cursor->position.x, cursor->position.y);
        }
        const spa_data& data = b->datas[0];
        const bool usable = b->n_datas > 0 && data.data && data.chunk && data.chunk->size > 0 &&
                            !(data.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) && width > 0 && height > 0;
        if (usable) {
            const int rowBytes = width * 4;
            // A stride of 0 or less is read as tightly packed rows.
            const int stride = data.chunk->stride > 0 ? data.chunk->stride : rowBytes;
            // The last row needs only rowBytes, not a full stride: 1920×1080 with stride 7680 and
            // offset 0 needs 7680×1079+7680 = 8294400 bytes. Computed in 64 bits so a large offset
            // or stride cannot wrap.
            const std::uint64_t needed = static_cast<std::uint64_t>(data.chunk->offset) +
                                         static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(height - 1) +
                                         static_cast<std::uint64_t>(rowBytes);
            if (stride >= rowBytes && needed <= data.maxsize) {
                // Rows are repacked without padding, so `latest` holds exactly width×4×height
                // bytes whatever the compositor's stride.
                latest.resize(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(height));
                const auto* source = static_cast<const std::uint8_t*>(data.data) + data.chunk->offset;
                for (int y = 0; y < height; ++y)
                    std::memcpy(latest.data() + static_cast<std::size_t>(y) * rowBytes,
                                source + static_cast<std::size_t>(y) * stride, static_cast<std::size_t>(rowBytes));
                double shown = arrival;
                if (auto* header = static_cast<spa_meta_header*>(spa_buffer_find_meta_data(b, SPA_META_Header, sizeof(spa_meta_header)))) {
                    // The header pts is in nanoseconds. A pts of 1234.50 s against an arrival of
                    // 1234.52 s agrees within kClockAgreement and is used; a pts of 5.0 s against
                    // that arrival is on another clock, and the arrival stands.
                    const double pts = static_cast<double>(header->pts) / 1e9;
                    if (header->pts > 0 && std::abs(pts - arrival) < kClockAgreement)
                        shown = pts;
                }
                latestAt = shown;
                latestWidth = width;
                latestHeight = height;
                latestFormat = format;
                fresh = true;
            }
        }
        // Unlocked before notifying, so a woken reader does not at once block on the mutex still
        // held here.
        lock.unlock();
        arrived.notify_all();
        // Only after the copy is the buffer returned; its memory is the compositor's again from
        // here.
        pw_stream_queue_buffer(stream, buffer);
    }

    // Only an error or a disconnection ends the stream; pausing, connecting and streaming pass
    // through.
    void stateChanged(pw_stream_state state, const char* error)
    {
        if (state != PW_STREAM_STATE_ERROR && state != PW_STREAM_STATE_UNCONNECTED)
            return;
        end(error && *error ? std::string("The screen sharing ended: ") + error
                            : std::string("The screen sharing ended."));
    }

    // The shared display's node is gone when the desktop's screen-sharing service stopped or died:
    // nothing will come from it again, however still the screen was.
    void objectRemoved(std::uint32_t id)
    {
        if (id == node)
            end("The desktop stopped sharing the screen.");
    }

    // Ends the stream for its reader, whose next grab throws with the reason.
    void end(std::string reason) noexcept
    {
        {
            // Only the first end counts: a later reason, from another callback or from the owner,
            // is dropped.
            std::lock_guard lock(mutex);
            if (ended)
                return;
            ended = true;
            endReason = std::move(reason);
        }
        arrived.notify_all();
    }

    // PipeWire's loop calls in from C: nothing may leave a callback by an exception, so a
    // callback that throws ends the stream instead, and the recording hears it at its next grab.
    template <typename F>
    void guarded(F&& callback) noexcept
    {
        try {
            callback();
        } catch (...) {
            qCWarning(lcPlatform) << "A PipeWire callback failed:"
                                  << exceptionReason(std::current_exception(), "an unknown failure").c_str();
            end("The screen's pictures could not be taken.");
        }
    }

    // Called from the constructor's failure paths as well as the destructor, so it nulls what it
    // freed and a second call does nothing.
    void tearDown()
    {
        // The stream, registry and core are destroyed under the loop lock so no callback of the
        // running loop thread touches them meanwhile.
        if (loop)
            pw_thread_loop_lock(loop);
        if (stream)
            pw_stream_destroy(stream);
        if (registry) {
            spa_hook_remove(&registryListener);
            pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
        }
        if (core)
            pw_core_disconnect(core);
        stream = nullptr;
        registry = nullptr;
        core = nullptr;
        if (loop) {
            // The loop thread is stopped before the context it runs is destroyed, and the loop
            // object goes last.
            pw_thread_loop_unlock(loop);
            pw_thread_loop_stop(loop);
        }
        if (context)
            pw_context_destroy(context);
        if (loop)
            pw_thread_loop_destroy(loop);
        context = nullptr;
        loop = nullptr;
    }
};

// State lives behind a unique_ptr because the callbacks hold its address: it must not move while
// the loop runs.
PipeWireScreenStream::PipeWireScreenStream(int remote, std::uint32_t node, double firstFrameTimeout)
    : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    s.node = node;
    initialisePipeWire();
    s.loop = pw_thread_loop_new("sablewick-screen", nullptr);
    // Until pw_context_connect_fd takes it, the remote descriptor is this constructor's to close
    // on failure.
    if (!s.loop) {
        ::close(remote);
        throw PipeWireError("PipeWire could not start a thread.");
    }
    s.context = pw_context_new(pw_thread_loop_get_loop(s.loop), nullptr, 0);
    if (!s.context || pw_thread_loop_start(s.loop) < 0) {
        ::close(remote);
        // A constructor that throws runs no destructor, so each failure path tears down what was
        // built before throwing.
        s.tearDown();
        throw PipeWireError("PipeWire could not start.");
    }
    s.events.version = PW_VERSION_STREAM_EVENTS;
    s.events.param_changed = [](void* data, uint32_t id, const spa_pod* param) {
        auto* state = static_cast<State*>(data);
        if (id == SPA_PARAM_Format)
            state->guarded([&] { state->formatChanged(param); });
    };
    s.events.process = [](void* data) {
        auto* state = static_cast<State*>(data);
        state->guarded([&] { state->process(); });
    };
    s.events.state_changed = [](void* data, pw_stream_state, pw_stream_state state, const char* error) {
        static_cast<State*>(data)->stateChanged(state, error);
    };
    s.registryEvents.version = PW_VERSION_REGISTRY_EVENTS;
    // The registry reports removals; objectRemoved() ends the stream when the removed object is
    // our node.
    s.registryEvents.global_remove = [](void* data, uint32_t id) { static_cast<State*>(data)->objectRemoved(id); };

    // The loop thread already runs, so calls that touch the core are made with its lock held.
    pw_thread_loop_lock(s.loop);
    s.core = pw_context_connect_fd(s.context, remote, nullptr, 0);  // owns the descriptor, also on failure
    int result = -1;
    if (s.core)
        s.registry = pw_core_get_registry(s.core, PW_VERSION_REGISTRY, 0);
    if (s.registry) {
        pw_registry_add_listener(s.registry, &s.registryListener, &s.registryEvents, &s);
        s.stream = pw_stream_new(s.core, "Sablewick",
                                 pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                   PW_KEY_MEDIA_ROLE, "Screen", nullptr));
        if (s.stream) {
            pw_stream_add_listener(s.stream, &s.streamListener, &s.events, &s);
            std::uint8_t buffer[1024];
            spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
            const spa_pod* params[] = {videoFormats(b)};
            // Once the shared display's node is gone, the session manager must not link another.
            const auto flags = static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS
                                                            | PW_STREAM_FLAG_DONT_RECONNECT);
            // INPUT: this side consumes the node's pictures. MAP_BUFFERS lets process() read
            // data.data directly.
            result = pw_stream_connect(s.stream, PW_DIRECTION_INPUT, node, flags, params, 1);
        }
    }
    pw_thread_loop_unlock(s.loop);
    if (result < 0) {
        s.tearDown();
        throw PipeWireError("The screen's PipeWire stream could not be opened.");
    }

    std::unique_lock lock(s.mutex);
    // Waits at most firstFrameTimeout seconds, waking early on a first picture or an end.
    s.arrived.wait_for(lock, std::chrono::duration<double>(firstFrameTimeout), [&s] { return s.fresh || s.ended; });
    const std::string reason = s.ended ? s.endReason : std::string("The shared screen sent no picture.");
    // A compositor may send pictures only when something changes: a stream that agreed on a
    // size shows black until its first picture.
    const bool usable = !s.ended && (s.fresh || (s.width > 0 && s.height > 0));
    lock.unlock();
    if (!usable) {
        s.tearDown();
        throw PipeWireError(reason);
    }
}

// Stops the loop thread before State is freed, so no callback can reach freed memory.
PipeWireScreenStream::~PipeWireScreenStream() { m_state->tearDown(); }

void PipeWireScreenStream::end(const std::string& reason)
{
    m_state->end(reason);
}

// Once ended, every grab throws the kept reason, also when a picture was still waiting.
ScreenFrame PipeWireScreenStream::grab()
{
    State& s = *m_state;
    ScreenFrame frame;
    {
        std::lock_guard lock(s.mutex);
        if (s.ended)
            throw PipeWireError(s.endReason);
        if (s.fresh) {
            // Swapping hands the new picture over without copying it; the old buffer goes back to
            // `latest` to be refilled.
            std::swap(s.latest, s.current);
            s.currentWidth = s.latestWidth;
            s.currentHeight = s.latestHeight;
            s.currentFormat = s.latestFormat;
            frame.shownAt = s.latestAt;
            s.fresh = false;
        }
    }
    // No picture yet: an all-zero frame of the negotiated size, timed now, stands in until the
    // first one arrives.
    if (s.current.empty()) {
        std::lock_guard lock(s.mutex);
        s.currentWidth = s.width;
        s.currentHeight = s.height;
        s.currentFormat = s.format;
        s.current.assign(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height) * 4, 0);
        frame.shownAt = monotonicSeconds();
    }
    frame.bits = s.current.data();
    frame.width = s.currentWidth;
    frame.height = s.currentHeight;
    // Pictures are stored packed, so the stride is always width×4.
    frame.stride = s.currentWidth * 4;
    frame.format = s.currentFormat;
    return frame;
}

QSize PipeWireScreenStream::size() const
{
    // Width, height, rate and pointer are written on the loop thread, so each read takes the
    // mutex.
    std::lock_guard lock(m_state->mutex);
    return {m_state->width, m_state->height};
}

std::optional<double> PipeWireScreenStream::framesPerSecond() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->framesPerSecond;
}

std::optional<QPointF> PipeWireScreenStream::pointer() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->pointer;
}

}  // namespace sablewick
