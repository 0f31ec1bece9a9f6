// The request worker on its own: the record in a real OLE memory stream,
// the redirect flag, a record it cannot read, and a worker let go of.

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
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

}  // namespace
}  // namespace quorvel
