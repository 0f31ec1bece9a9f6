// The request worker on its own: the record in a real OLE memory stream,
// the redirect flag, a record it cannot read, a worker let go of, and a
// worker that runs out of memory.

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "net/request_worker.h"
#include "net_test_support.h"

namespace quorvel {
namespace {

using testing::ServerUrl;

constexpr std::int64_t kTenSeconds = 10000;

RequestRecord Request(const std::string& address, const std::string& redirect) {
    RequestRecord record;
    record[RecordSlot::Address] = address;
    record[RecordSlot::Verb] = "GET";
    record[RecordSlot::HeaderText] = "X-Probe: 1\r\n";
    record[RecordSlot::RequestBody] = std::string("\0body", 5);
    record[RecordSlot::Cookies] = "cookie text";
    record[RecordSlot::RedirectFlag] = redirect;
    return record;
}

TEST(RequestWorker, AnswersInTheSameStream) {
    ComPtr<IStream> stream = CreateMemoryStream();
    ASSERT_TRUE(stream);
    const RequestRecord request = Request(ServerUrl("/redirect?to=/echo/x"), "no");
    ASSERT_TRUE(WriteRecord(stream.Get(), request));
    RequestJob job(stream, kTenSeconds);
    ASSERT_TRUE(RunRequestExchange(job));

    RequestRecord answer;
    ASSERT_TRUE(ReadRecord(stream.Get(), &answer));
    // Redirects forbidden: the 302 itself is the answer.
    EXPECT_EQ(answer[RecordSlot::ResponseBody], "moved");
    EXPECT_EQ(answer[RecordSlot::ResponseHeaders].rfind("HTTP/1.1 302", 0), 0u)
        << answer[RecordSlot::ResponseHeaders];
    for (RecordSlot slot : {RecordSlot::Verb, RecordSlot::Proxy, RecordSlot::HeaderText,
                            RecordSlot::RequestBody, RecordSlot::RedirectFlag}) {
        EXPECT_EQ(answer[slot], request[slot]) << "slot " << static_cast<int>(slot);
    }
    // The stream holds exactly the codec's bytes of the answer: nothing of
    // the longer request is left behind it.
    EXPECT_EQ(ReadWholeStream(stream.Get()), EncodeRecord(answer));

    // With the flag the redirect is followed.
    ASSERT_TRUE(WriteRecord(stream.Get(), Request(ServerUrl("/redirect?to=/echo/x"),
                                                  std::string(kFollowRedirects))));
    RequestJob following(stream, kTenSeconds);
    ASSERT_TRUE(RunRequestExchange(following));
    ASSERT_TRUE(ReadRecord(stream.Get(), &answer));
    EXPECT_EQ(answer[RecordSlot::ResponseBody].rfind("GET /echo/x HTTP/1.1\r\n", 0), 0u)
        << answer[RecordSlot::ResponseBody];
}

TEST(RequestWorker, UnreadableRecordIsLeftAlone) {
    ComPtr<IStream> stream = CreateMemoryStream();
    ASSERT_TRUE(stream);
    const std::string garbage("\x10\0\0\0short", 9);
    ASSERT_TRUE(WriteWholeStream(stream.Get(), garbage));
    RequestJob job(stream, kTenSeconds);
    EXPECT_FALSE(RunRequestExchange(job));
    EXPECT_EQ(ReadWholeStream(stream.Get()), garbage);
}

TEST(RequestWorker, AbandonedWorkerEndsAloneAndWritesNothing) {
    ComPtr<IStream> stream = CreateMemoryStream();
    ASSERT_TRUE(stream);
    const RequestRecord request = Request(ServerUrl("/drip?n=40&ms=25"), "no");
    ASSERT_TRUE(WriteRecord(stream.Get(), request));
    IStream* watched = stream.Get();
    watched->AddRef();  // to look at the stream after both sides let go

    auto job = std::make_shared<RequestJob>(std::move(stream), kTenSeconds);
    const ScopedHandle thread = StartRequestWorker(job);
    ASSERT_TRUE(thread);
    Sleep(200);
    job->Abandon();
    job.reset();  // the caller lets go while the body is still coming

    EXPECT_EQ(WaitForSingleObject(thread.get(), 10000), WAIT_OBJECT_0);
    RequestRecord after;
    ASSERT_TRUE(ReadRecord(watched, &after));
    EXPECT_EQ(after.slots, request.slots);  // the request, untouched
    EXPECT_EQ(watched->Release(), 0u);      // the worker dropped its reference
}

// A stream that says it holds 2^60 bytes: reading it whole asks for more
// memory than there is. It lives on the test's stack and counts the
// references that others hold to it.
class BottomlessStream : public IStream {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id == IID_IUnknown || id == IID_ISequentialStream || id == IID_IStream) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
        *stat = STATSTG{};
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = std::uint64_t{1} << 60;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER* position) override {
        if (position) position->QuadPart = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Read(void*, ULONG, ULONG* done) override {
        if (done) *done = 0;
        return E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*,
                                     ULARGE_INTEGER*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

    ULONG References() const { return references_; }

private:
    std::atomic<ULONG> references_{0};
};

TEST(RequestWorker, AWorkerThatRunsOutOfMemoryEndsAsAFailure) {
    BottomlessStream stream;
    // What the worker meets: its first read of the record throws.
    EXPECT_THROW(ReadWholeStream(&stream), std::bad_alloc);

    auto job = std::make_shared<RequestJob>(ComPtr<IStream>(&stream), kTenSeconds);
    const std::shared_ptr<const std::atomic<bool>> running = job->WorkerRunning();
    const ScopedHandle thread = StartRequestWorker(job);
    ASSERT_TRUE(thread);
    ASSERT_EQ(WaitForSingleObject(thread.get(), 10000), WAIT_OBJECT_0);

    // The thread ended on its own, as a failure that its caller sees.
    DWORD exitCode = STILL_ACTIVE;
    ASSERT_TRUE(GetExitCodeThread(thread.get(), &exitCode));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_FALSE(job->Completed());
    EXPECT_FALSE(running->load());
    job.reset();
    EXPECT_EQ(stream.References(), 0u) << "the stream was not let go";
}

}  // namespace
}  // namespace quorvel
