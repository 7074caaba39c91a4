// The HTTP API's answers to bad input and to requests without the right token: each a 4xx
// with a JSON error, nothing changed, and the gateway still answering afterwards.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "tests/gateway/gateway_fixture.h"

namespace kestrel::gateway::test {
namespace {

const std::string token = "input-token-0123456789";

struct Case {
    const char* name;
    const char* method;
    std::string path;
    httplib::Headers headers;
    std::string body;
    int status;
    const char* error;  // part of the JSON error
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const httplib::Headers good = {{"Authorization", "Bearer " + token}};

// One gateway (one simulated reader) for the whole table.
class HttpInput : public GatewayFixture, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        GatewayFixture::SetUp();
        const int port = start_reader("dock", epc_scenario({"AAAA0001"}));
        start_gateway("[gateway]\nport = 0\ntoken = \"" + token + "\"\nmax_stream_clients = 2\n[inventory]\nperiod_ms = 50\n" +
                      "[store]\npath = \"events.db\"\n" + reader_toml("dock-1", port, "dock"));
        ASSERT_TRUE(wait_for([&] { return reader("dock-1")["status"] == "online"; }));
    }
};

TEST_P(HttpInput, IsRefusedWithAJsonErrorAndChangesNothing) {
    const Case& c = GetParam();
    auto http_client = client();
    httplib::Result res = std::string(c.method) == "GET"
                              ? http_client.Get(c.path, c.headers)
                              : http_client.Post(c.path, c.headers, c.body, "application/json");
    ASSERT_TRUE(res) << "no answer";
    EXPECT_EQ(res->status, c.status);
    EXPECT_NE(res->get_header_value("Content-Type").find("application/json"), std::string::npos);
    const Json body = Json::parse(res->body, nullptr, false);
    ASSERT_FALSE(body.is_discarded()) << res->body;
    EXPECT_NE(body.value("error", "").find(c.error), std::string::npos) << res->body;
    EXPECT_EQ(body["status"], c.status);
    // The reader still runs, and the gateway still answers.
    EXPECT_EQ(reader("dock-1")["status"], "online");
    EXPECT_EQ(get_json("/healthz")["status"], "ok");
}

const std::string big(8192, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpInput,
    ::testing::Values(
        Case{"StopWithoutToken", "POST", "/api/readers/dock-1/stop", {}, "", 401, "bearer token"},
        Case{"StopWrongToken", "POST", "/api/readers/dock-1/stop", {{"Authorization", "Bearer " + token + "x"}}, "", 401, "bearer token"},
        Case{"StopTokenPrefix", "POST", "/api/readers/dock-1/stop", {{"Authorization", "Bearer " + token.substr(0, 10)}}, "", 401, "bearer token"},
        Case{"StopNotBearer", "POST", "/api/readers/dock-1/stop", {{"Authorization", "Basic " + token}}, "", 401, "bearer token"},
        Case{"StopEmptyBearer", "POST", "/api/readers/dock-1/stop", {{"Authorization", "Bearer "}}, "", 401, "bearer token"},
        Case{"StartWithoutToken", "POST", "/api/readers/dock-1/start", {}, "", 401, "bearer token"},
        Case{"UnknownReaderNoToken", "POST", "/api/readers/nope/stop", {}, "", 401, "bearer token"},
        Case{"UnknownReader", "POST", "/api/readers/nope/stop", good, "", 404, "unknown reader nope"},
        Case{"UnknownAction", "POST", "/api/readers/dock-1/restart", good, "", 404, "not found"},
        Case{"StopByGet", "GET", "/api/readers/dock-1/stop", good, "", 404, "not found"},
        Case{"OversizeBody", "POST", "/api/readers/dock-1/stop", good, big, 413, "body too large"},
        Case{"UnknownPath", "GET", "/api/nothing", {}, "", 404, "not found"},
        Case{"SinceText", "GET", "/api/events?since=abc", {}, "", 400, "since"},
        Case{"SinceNegative", "GET", "/api/events?since=-1", {}, "", 400, "since"},
        Case{"SinceTrailing", "GET", "/api/events?since=12x", {}, "", 400, "since"},
        Case{"SinceHuge", "GET", "/api/events?since=99999999999999999999999", {}, "", 400, "since"},
        Case{"LimitZero", "GET", "/api/events?limit=0", {}, "", 400, "limit"},
        Case{"LimitTooLarge", "GET", "/api/events?limit=1001", {}, "", 400, "limit"},
        Case{"LimitEmpty", "GET", "/api/events?limit=", {}, "", 400, "limit"},
        Case{"UnknownParameter", "GET", "/api/events?from=3", {}, "", 400, "unknown parameter from"},
        Case{"StreamSinceText", "GET", "/api/events/stream?since=x", {}, "", 400, "since"},
        Case{"StreamLastEventId", "GET", "/api/events/stream", {{"Last-Event-ID", "abc"}}, "", 400, "Last-Event-ID"}),
    [](const auto& info) { return std::string(info.param.name); });

// What `curl -X POST` sends: no Content-Length and no body. Returns the reply's status line.
std::string post_without_length(int port, const std::string& path, const std::string& authorization) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        std::string request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
        if (!authorization.empty()) request += "Authorization: " + authorization + "\r\n";
        request += "\r\n";
        if (::send(s, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            ssize_t n;
            while ((n = ::recv(s, buffer, sizeof buffer, 0)) > 0) reply.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(s);
    return reply.substr(0, reply.find("\r\n"));
}

TEST_F(GatewayFixture, PostsWithoutABodyAreAnsweredLikeEmptyOnes) {
    const int port = start_reader("dock", epc_scenario({"AAAA0001"}));
    start_gateway("[gateway]\nport = 0\ntoken = \"" + token + "\"\n[inventory]\nperiod_ms = 50\n[store]\npath = \"events.db\"\n" +
                  reader_toml("dock-1", port, "dock"));
    ASSERT_TRUE(wait_for([&] { return reader("dock-1")["status"] == "online"; }));
    const std::string bearer = "Bearer " + token;
    struct Step {
        std::string path, authorization, status_line, reader_status;
    };
    for (const Step& step : std::vector<Step>{
             {"/api/readers/dock-1/stop", "", "HTTP/1.1 401 Unauthorized", "online"},
             {"/api/readers/dock-1/stop", "Bearer wrong-token-0123456789", "HTTP/1.1 401 Unauthorized", "online"},
             {"/api/readers/nope/stop", bearer, "HTTP/1.1 404 Not Found", "online"},
             {"/api/readers/dock-1/stop", bearer, "HTTP/1.1 200 OK", "stopped"},
             {"/api/readers/dock-1/start", bearer, "HTTP/1.1 200 OK", "online"}}) {
        EXPECT_EQ(post_without_length(http->port(), step.path, step.authorization), step.status_line) << step.path;
        EXPECT_TRUE(wait_for([&] { return reader("dock-1")["status"] == step.reader_status; }))
            << step.path << " " << step.authorization << ": " << reader("dock-1")["status"];
    }
}

TEST_F(GatewayFixture, StateChangesNeedAConfiguredToken) {
    const int port = start_reader("dock", epc_scenario({"AAAA0001"}));
    start_gateway("[gateway]\nport = 0\n[store]\npath = \"events.db\"\n" + reader_toml("dock-1", port, "dock"));
    ASSERT_TRUE(wait_for([&] { return reader("dock-1")["status"] == "online"; }));
    auto c = client();
    for (const httplib::Headers& headers : {httplib::Headers{}, httplib::Headers{{"Authorization", "Bearer anything-at-all-1234"}}}) {
        auto res = c.Post("/api/readers/dock-1/stop", headers, "", "text/plain");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 403);
        EXPECT_NE(res->body.find("no token is configured"), std::string::npos);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(reader("dock-1")["status"], "online");
}

TEST_F(GatewayFixture, LiveStreamsBeyondTheLimitAreRefused) {
    const int port = start_reader("dock", epc_scenario({"AAAA0001"}));
    start_gateway("[gateway]\nport = 0\nmax_stream_clients = 2\n[store]\npath = \"events.db\"\n" +
                  reader_toml("dock-1", port, "dock"));
    StreamClient a(http->port(), "/api/events/stream?since=0");
    StreamClient b(http->port(), "/api/events/stream?since=0");
    ASSERT_TRUE(wait_for([&] { return !a.events().empty() && !b.events().empty(); }));
    auto c = client();
    auto res = c.Get("/api/events/stream");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 503);
    EXPECT_NE(res->body.find("too many live streams"), std::string::npos);
    // The API still answers while both streams are open.
    EXPECT_EQ(get_json("/api/readers")["readers"].size(), 1u);
}

TEST_F(GatewayFixture, TheWebPageIsServed) {
    const int port = start_reader("dock", epc_scenario({"AAAA0001"}));
    start_gateway("[gateway]\nport = 0\n[store]\npath = \"events.db\"\n" + reader_toml("dock-1", port, "dock"));
    auto c = client();
    for (const auto& [path, type, marker] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"/", "text/html", "<script src=\"/app.js\">"},
             {"/index.html", "text/html", "id=\"events\""},
             {"/app.js", "text/javascript", "EventSource"},
             {"/style.css", "text/css", "#events"}}) {
        auto res = c.Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 200) << path;
        EXPECT_EQ(res->get_header_value("Content-Type").rfind(type, 0), 0u) << path;
        EXPECT_NE(res->body.find(marker), std::string::npos) << path;
    }
}

}  // namespace
}  // namespace kestrel::gateway::test
