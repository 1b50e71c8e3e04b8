// zorvan-cli as users of other command-line downloaders expect it: the
// usual option syntax, a config file, lists of addresses, JSON results,
// request headers, and messages that say what really happened.
#include "cli/address_credentials.h"
#include "cli/address_list.h"
#include "cli/cli_options.h"
#include "cli/config_file.h"
#include "cli/engine_log_english.h"
#include "cli_run.h"
#include "support/demo_service.h"
#include "support/download_runner.h"
#include "support/loopback_server.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace zorvan {
namespace {

using namespace test;

TEST(CliSyntax, EveryGetoptFormReadsTheSame) {
    std::string error;
    auto o = cli::parseGetOptions({"get", "--limit=1M", "-n5", "-qv", "-oFILE", "--", "-odd-name"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->speedLimit, 1048576);
    EXPECT_EQ(o->connections, 5);
    EXPECT_TRUE(o->display.quiet);
    EXPECT_TRUE(o->verbose);
    EXPECT_EQ(o->output, "FILE");
    EXPECT_EQ(o->url, "-odd-name") << "after -- everything is an address";

    o = cli::parseGetOptions({"get", "http://h/a", "--connections", "7", "--output=x.mp4", "--verbose", "--silent",
                              "-j3", "--limit-rate", "2K", "-H", "X-A: 1", "--header=X-B: 2", "-A", "Tool/1",
                              "--referer=http://r/", "-b", "k=v"},
                             error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->connections, 7);
    EXPECT_EQ(o->output, "x.mp4");
    EXPECT_EQ(o->parallel, 3);
    EXPECT_EQ(o->speedLimit, 2048);
    EXPECT_TRUE(o->verbose && o->display.quiet);
    EXPECT_EQ(o->network.headers, (std::vector<std::string>{"X-A: 1", "X-B: 2", "User-Agent: Tool/1",
                                                            "Referer: http://r/", "Cookie: k=v"}));

    // Options may follow the addresses; several addresses, or a list, go to
    // files in a folder.
    o = cli::parseGetOptions({"get", "http://h/1", "-d", "out", "http://h/2", "-i", "-", "--json", "-sk"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->urls, (std::vector<std::string>{"http://h/1", "http://h/2"}));
    EXPECT_EQ(o->inputFile, "-");
    EXPECT_EQ(o->outputDir, "out");
    EXPECT_TRUE(o->url.empty()) << "many addresses take the queue";
    EXPECT_TRUE(o->json && o->network.insecure && o->display.quiet);

    const auto all =
        cli::parseGetAllOptions({"get-all", "--max=2", "7", "-qkj4", "--output-dir", "d", "--json"}, error);
    ASSERT_TRUE(all) << error;
    EXPECT_EQ(all->selection.max, 2);
    EXPECT_EQ(all->parallel, 4);
    EXPECT_EQ(all->folder, "d");
    EXPECT_EQ(all->performerId, "7");

    // Each mistake is one sentence naming the option.
    const std::pair<std::vector<std::string>, std::string> mistakes[] = {
        {{"get", "u", "--dry-run"}, "unknown option --dry-run"},
        {{"get-all", "7", "--dry-run=yes"}, "option --dry-run takes no value"},
        {{"get", "u", "-qz"}, "unknown option -z (in -qz)"},
        {{"get", "u", "-n"}, "option -n needs a value"},
        {{"get", "u", "--connections=0"}, "--connections needs a whole number from 1 to 64"},
        {{"get", "u", "-n99999999999999999999"}, "-n needs a whole number from 1 to 64"},
        {{"get", "-o", "x", "a", "b"}, "-o names one file; for several addresses name their folder with -d DIR"},
        {{"get", "u", "-H", "no colon"}, "-H takes a header line, like 'Accept-Language: en'"},
        {{"get", "u", "--header", "Range: bytes=0-"}, "--header cannot set Range: the download writes it itself"},
        {{"get", "u", "-A", "a\r\nX-Evil: 1"}, "-A: a header cannot hold a line break"},
        {{"get-all", "1", "2"}, "only one performer id, please (got 1 and 2)"},
    };
    for (const auto& [args, said] : mistakes) {
        const bool parsed = args[0] == "get" ? cli::parseGetOptions(args, error).has_value()
                                             : cli::parseGetAllOptions(args, error).has_value();
        EXPECT_FALSE(parsed) << said;
        EXPECT_EQ(error, said);
    }
    const auto names = cli::optionNames("get");
    for (const char* name : {"--output", "-o", "--input-file", "-i", "--jobs", "-j", "--json", "--header", "-H",
                             "--user-agent", "-A", "--config", "--no-config", "--quiet", "--silent", "-s"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

TEST(CliSyntax, TheUsageErrorIsOneLineAndHelpAndVersionHaveTheirUsualNames) {
    CliRun run = runCli("get http://h/a --bogus");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.output, "zorvan-cli: unknown option --bogus; try 'zorvan-cli get --help'\n");
    run = runCli("fetch x");
    EXPECT_EQ(run.output, "zorvan-cli: unknown command \"fetch\"; try 'zorvan-cli --help'\n");
    for (const char* version : {"-V", "--version", "version", "get --version"}) {
        run = runCli(version);
        EXPECT_EQ(run.exitCode, 0) << version;
        EXPECT_EQ(run.output.rfind("zorvan-cli ", 0), 0u) << version;
    }
    run = runCli("help get-all");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.output.find("--dry-run"), std::string::npos);
    EXPECT_EQ(runCli("help get-all").output, runCli("get-all --help").output);
    EXPECT_EQ(runCli("help bogus").exitCode, 2);
}

// A folder of its own as $XDG_CONFIG_HOME, with a cli.conf.
struct ConfigHome {
    std::string folder = freshFolder("config-home");
    ConfigHome(const std::string& text) {
        std::filesystem::create_directories(folder + "/zorvan");
        std::ofstream(folder + "/zorvan/cli.conf") << text;
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    ~ConfigHome() { ::unsetenv("XDG_CONFIG_HOME"); }
};

TEST(CliConfig, TheFilesOptionsComeBeforeTheCommandLinesAndNoConfigIgnoresThem) {
    std::string error;
    const auto parsed = [&error](std::vector<std::string> args) {
        const auto configured = cli::withConfigFile(args, error);
        return configured ? cli::parseGetOptions(*configured, error) : std::nullopt;
    };
    {
        ConfigHome home("# my defaults\nlimit = 1M\n\n  quiet = true\nverbose = false\nheader = \"X-From: file\"\n"
                        "dry-run = true\nservice = http://svc\n");
        auto o = parsed({"get", "http://h/a"});
        ASSERT_TRUE(o) << error;
        EXPECT_EQ(o->speedLimit, 1048576);
        EXPECT_TRUE(o->display.quiet);
        EXPECT_FALSE(o->verbose);
        EXPECT_EQ(o->network.headers, std::vector<std::string>{"X-From: file"});
        o = parsed({"get", "http://h/a", "--limit", "2K"});
        ASSERT_TRUE(o) << error;
        EXPECT_EQ(o->speedLimit, 2048) << "the command line wins";
        o = parsed({"get", "http://h/a", "--no-config"});
        ASSERT_TRUE(o) << error;
        EXPECT_EQ(o->speedLimit, 0);
        EXPECT_FALSE(o->display.quiet);
        // get-all takes what it knows, the dry run and the service too; the
        // environment's service gives way to the file's.
        ::setenv("ZORVAN_SERVICE", "http://from-env", 1);
        const auto all = cli::parseGetAllOptions(*cli::withConfigFile({"get-all", "7"}, error), error);
        ::unsetenv("ZORVAN_SERVICE");
        ASSERT_TRUE(all) << error;
        EXPECT_TRUE(all->dryRun);
        EXPECT_EQ(all->service, "http://svc");
    }
    {
        ConfigHome home("limit = 1M\nbogus = 1\n");
        EXPECT_FALSE(cli::withConfigFile({"get", "u"}, error));
        EXPECT_NE(error.find("cli.conf:2: unknown option bogus"), std::string::npos) << error;
        EXPECT_TRUE(cli::withConfigFile({"get", "u", "--no-config"}, error));
    }
    {
        ConfigHome home("quiet = maybe\n");
        EXPECT_FALSE(cli::withConfigFile({"get", "u"}, error));
        EXPECT_NE(error.find("quiet takes true or false"), std::string::npos) << error;
    }
    const std::string other = freshFolder("other-config") + "/my.conf";
    std::ofstream(other) << "connections = 9\n";
    auto o = parsed({"get", "u", "--config", other});
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->connections, 9);
    EXPECT_FALSE(cli::withConfigFile({"get", "u", "--config=/nowhere/x.conf"}, error));
    EXPECT_EQ(error, "cannot read the config file /nowhere/x.conf");
}

TEST(CliInputList, AddressesCommentsNamesAndBadLines) {
    std::istringstream list("# my list\nhttp://h/a.mp4\n  out=first.mp4\n\nhttp://h/b.mp4  trailing words\n"
                            "\tout=../escape.mp4\nhttp://h/c.mp4\n  dir=/tmp\n");
    std::vector<std::string> notes;
    const auto entries = cli::readAddressList(list, notes);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].address, "http://h/a.mp4");
    EXPECT_EQ(entries[0].name, "first.mp4");
    EXPECT_EQ(entries[0].line, 2);
    EXPECT_TRUE(entries[0].fault.empty());
    EXPECT_EQ(entries[1].address, "http://h/b.mp4");
    EXPECT_EQ(entries[1].fault, "line 6: out= takes a file name, not a path (../escape.mp4)");
    EXPECT_TRUE(entries[2].name.empty());
    EXPECT_EQ(notes.size(), 2u) << "the trailing words and the dir= line";
}

TEST(CliCredentials, AUserAndPasswordBecomeABasicAuthorizationLine) {
    auto c = cli::takeCredentials("http://ann:p%40ss@h:81/a@b.mp4");
    EXPECT_EQ(c.address, "http://h:81/a@b.mp4");
    EXPECT_EQ(c.header, "Authorization: Basic YW5uOnBAc3M=");  // "ann:p@ss"
    c = cli::takeCredentials("https://h/x@y");
    EXPECT_EQ(c.address, "https://h/x@y");
    EXPECT_TRUE(c.header.empty());
    EXPECT_EQ(cli::takeCredentials("http://u@h/a").header, "Authorization: Basic dQ==");
}

TEST(CliLog, TheEnginesLogInEnglish) {
    EXPECT_EQ(cli::englishLogMessage("正在连接 [127.0.0.1:8080]"), "connecting to 127.0.0.1:8080");
    EXPECT_EQ(cli::englishLogMessage("继续上次未完成的下载: 已有 10 / 20 字节"),
              "continuing the unfinished download: 10 of 20 bytes there");
    EXPECT_EQ(cli::englishLogMessage("与 [h] 的TLS握手失败: bad (x)"), "the TLS handshake with h failed: bad (x)");
    EXPECT_EQ(cli::englishLogMessage("等待5秒后重试"), "trying again in 5 s");
    EXPECT_EQ(cli::englishLogMessage("HTTP/1.1 200 OK"), "HTTP/1.1 200 OK");
}

// A server on the IPv6 loopback that answers one request with `body`.
class Ipv6Server {
public:
    explicit Ipv6Server(std::string body) : body_(std::move(body)) {
        fd_ = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        socklen_t size = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd_, 4) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin6_port);
        thread_ = std::thread([this] {
            const int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0) return;
            char buffer[4096];
            std::string got;
            timeval limit{5, 0};
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            ssize_t n = 0;
            while (got.find("\r\n\r\n") == std::string::npos && (n = ::read(client, buffer, sizeof buffer)) > 0)
                got.append(buffer, static_cast<std::size_t>(n));
            request_ = got;
            const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body_.size()) +
                                      "\r\nConnection: close\r\n\r\n" + body_;
            (void)!::write(client, reply.data(), reply.size());
            ::close(client);
        });
    }
    ~Ipv6Server() {
        ::shutdown(fd_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    int port() const { return port_; }
    std::string request() {
        if (thread_.joinable()) thread_.join();
        return request_;
    }

private:
    std::string body_;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::string request_;
};

TEST(CliMessages, Ipv6CredentialsAndHeadersReachTheServerAndNeverTheLog) {
    const std::string body(30000, 'z');
    Ipv6Server v6(body);
    if (v6.port() == 0) GTEST_SKIP() << "no IPv6 loopback here";
    const std::string folder = freshFolder("cli-ipv6");
    CliRun run = runCli("get -n1 -o " + folder + "/v6.bin http://[::1]:" + std::to_string(v6.port()) + "/v6.bin");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(readFile(folder + "/v6.bin"), body);
    EXPECT_NE(v6.request().find("Host: [::1]:" + std::to_string(v6.port()) + "\r\n"), std::string::npos);

    LoopbackServer server([&body](const HttpRequest&) {
        ScriptedReply reply;
        reply.body = body;
        return reply;
    });
    run = runCli("get -n1 -v -A Tool/3 --referer http://from/ -b 'a=1' -H 'X-Extra: yes' -o " + folder +
                 "/auth.bin http://ann:s3cret@127.0.0.1:" + std::to_string(server.port()) + "/auth.bin");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ASSERT_FALSE(server.requests().empty());
    const HttpRequest request = server.requests().front();
    EXPECT_EQ(request.header("Authorization"), "Basic YW5uOnMzY3JldA==");
    EXPECT_EQ(request.header("User-Agent"), "Tool/3");
    EXPECT_EQ(request.header("Referer"), "http://from/");
    EXPECT_EQ(request.header("Cookie"), "a=1");
    EXPECT_EQ(request.header("X-Extra"), "yes");
    // The verbose log is English and never shows the password.
    EXPECT_NE(run.output.find("connecting to 127.0.0.1:"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("正在"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("s3cret"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("YW5uOnMzY3JldA"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Authorization: (hidden)"), std::string::npos) << run.output;
}

TEST(CliMessages, EachFailureSaysWhatReallyHappened) {
    const std::string folder = freshFolder("cli-messages");
    LoopbackServer server([](const HttpRequest&) {
        ScriptedReply reply;
        reply.body = "body";
        return reply;
    });
    // A dead proxy is named as the proxy, for downloads and listings alike.
    CliRun run = runCli("get --retries 0 --proxy 127.0.0.1:1 -o " + folder + "/p.bin " + server.url("/p.bin"));
    EXPECT_EQ(run.exitCode, 3) << run.output;
    EXPECT_NE(run.output.find("the proxy 127.0.0.1:1 cannot be reached: connection refused"), std::string::npos)
        << run.output;
    run = runCli("works 100001 --proxy 127.0.0.1:1 --service " + server.url(""));
    EXPECT_EQ(run.exitCode, 3) << run.output;
    EXPECT_NE(run.output.find("the proxy 127.0.0.1:1 cannot be reached: connection refused"), std::string::npos)
        << run.output;

    // works words a service that is not HTTP, or silent, as get would.
    LoopbackServer notHttp([](const HttpRequest&) {
        ScriptedReply reply;
        reply.raw = "hello, this is not HTTP\n";
        return reply;
    });
    run = runCli("works 100001 --service " + notHttp.url(""));
    EXPECT_EQ(run.exitCode, 5) << run.output;
    EXPECT_NE(run.output.find("the server's answer is not HTTP"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("HTTP/0.9"), std::string::npos) << run.output;
    LoopbackServer silent([](const HttpRequest&) {
        ScriptedReply reply;
        reply.neverAnswer = true;
        return reply;
    });
    run = runCli("works 100001 --timeout 1 --service " + silent.url(""));
    EXPECT_EQ(run.exitCode, 3) << run.output;
    EXPECT_NE(run.output.find("no data came for 1 s"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Operation too slow"), std::string::npos) << run.output;

    // Of several addresses, one the queue gives up on counts by its cause.
    run = runCli("get --json -d " + folder + " http://127.0.0.1:1/dead.bin " + server.url("/alive.bin") +
                 " 2>/dev/null");
    EXPECT_EQ(run.exitCode, 3) << run.output;
    EXPECT_NE(run.output.find("\"state\":\"failed\""), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\"exitCode\":3}"), std::string::npos) << run.output;
    EXPECT_EQ(readFile(folder + "/alive.bin"), "body");

    // Off a terminal, a host that never answers prints no empty progress.
    run = runCli("get --timeout 2 --retries 0 -o " + folder + "/s.bin " + silent.url("/s.bin"));
    EXPECT_NE(run.exitCode, 0);
    EXPECT_EQ(run.output.find("0 B / ?"), std::string::npos) << run.output;

    // A folder that takes no file says so, not that its disk is too small
    // for a huge file. Root writes anywhere: it runs as nobody then.
    LoopbackServer huge([](const HttpRequest&) {
        ScriptedReply reply;
        reply.contentLength = false;
        reply.headers = {"Content-Length: 1000000000000000"};
        reply.body = "x";
        reply.keepAlive = false;
        return reply;
    });
    const std::string locked = freshFolder("cli-read-only");
    std::filesystem::permissions(locked, std::filesystem::perms(0555));
    const std::string asUser = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    const std::string command = "env -u http_proxy " + asUser + ZORVAN_CLI_PATH + " get --retries 0 -o " + locked +
                                "/x.bin " + huge.url("/x.bin") + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string said;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) said += buffer;
    const int status = ::pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), 6) << said;
    EXPECT_NE(said.find("cannot create the file: permission denied"), std::string::npos) << said;
    EXPECT_EQ(said.find("disk space"), std::string::npos) << said;

    // Reading the followed performers makes no library.
    const std::string data = freshFolder("cli-no-library");
    run = runCli("following --json", "XDG_DATA_HOME=" + data);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("[]"), std::string::npos) << run.output;
    run = runCli("sync --dry-run", "XDG_DATA_HOME=" + data);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(filesIn(data).empty()) << "a command that only reads wrote " << filesIn(data).front();
}

std::vector<nlohmann::json> jsonLines(const std::string& text) {
    std::vector<nlohmann::json> objects;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] == '{') objects.push_back(nlohmann::json::parse(line));
    return objects;
}

TEST(CliManyAddresses, AListOfThirtySixWorksWithABadLineEndsInExactFilesAndOneJsonObjectEach) {
    const std::string media = freshFolder("many-media");
    const auto clips = makeDemoClips(media, 20000);
    DemoService service(media);
    ASSERT_FALSE(service.url().empty());
    CliRun listing = runCli("works 100001 --service " + service.url());
    ASSERT_EQ(listing.exitCode, 0) << listing.output;
    const std::string folder = freshFolder("many-out");
    const std::string listFile = folder + "/../many-list.txt";
    std::map<std::string, std::string> expected;  // file name -> bytes
    {
        std::ofstream list(listFile);
        list << "# the demo's first performer\n";
        std::istringstream lines(listing.output);
        for (std::string line; std::getline(lines, line);) {
            const int sequence = std::stoi(line.substr(0, line.find('\t')));
            list << line.substr(line.rfind('\t') + 1) << "\n  out=work" << sequence << ".mp4\n";
            expected["work" + std::to_string(sequence) + ".mp4"] = clips[(sequence - 1) % 3];
            if (sequence == 3) list << "ftp://nowhere/x.mp4\n";  // one bad line among them
        }
    }
    ASSERT_EQ(expected.size(), 36u);
    CliRun run = runCli("get -i " + listFile + " -j 3 --json -d " + folder + " 2>/dev/null");
    EXPECT_EQ(run.exitCode, 2) << "the worst item's code: the bad line's";
    const auto objects = jsonLines(run.output);
    ASSERT_EQ(objects.size(), 38u) << run.output;
    int done = 0, failed = 0;
    for (std::size_t i = 0; i + 1 < objects.size(); ++i) {
        const auto& item = objects[i];
        EXPECT_EQ(item["type"], "item");
        if (item["state"] == "done") {
            ++done;
            const std::string name = std::filesystem::path(item["path"].get<std::string>()).filename();
            EXPECT_TRUE(readFile(item["path"]) == expected[name]) << name;
            EXPECT_EQ(item["bytes"].get<std::size_t>(), expected[name].size());
            EXPECT_EQ(item["exitCode"], 0);
        } else {
            ++failed;
            EXPECT_EQ(item["address"], "ftp://nowhere/x.mp4");
            EXPECT_EQ(item["exitCode"], 2);
            EXPECT_NE(item["cause"].get<std::string>().find("only http:// and https://"), std::string::npos);
        }
    }
    EXPECT_EQ(done, 36);
    EXPECT_EQ(failed, 1);
    const auto& summary = objects.back();
    EXPECT_EQ(summary["type"], "summary");
    EXPECT_EQ(summary["done"], 36);
    EXPECT_EQ(summary["failed"], 1);
    EXPECT_EQ(summary["exitCode"], 2);
    std::int64_t bytes = 0;
    for (const auto& [name, content] : expected) bytes += static_cast<std::int64_t>(content.size());
    EXPECT_EQ(summary["fetchedBytes"].get<std::int64_t>(), bytes);

    // get-all's results as JSON too: a rerun fetches nothing and says so per work.
    const std::string again = freshFolder("many-get-all");
    run = runCli("get-all 100001 --max 4 --json -o " + again + " --service " + service.url() + " 2>/dev/null",
                 "XDG_DATA_HOME=" + freshFolder("many-data"));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    auto results = jsonLines(run.output);
    ASSERT_EQ(results.size(), 5u) << run.output;
    EXPECT_EQ(results[0]["performer"], "100001");
    EXPECT_EQ(results[0]["state"], "done");
    EXPECT_EQ(results.back()["done"], 4);

    // Without --json standard output stays empty, for a caller's pipe.
    run = runCli("get-all 100001 --max 6 -o " + again + " --service " + service.url() + " 2>/dev/null",
                 "XDG_DATA_HOME=" + freshFolder("many-data-plain"));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "");
    run = runCli("get -i " + listFile + " -d " + freshFolder("many-plain") + " 2>/dev/null");
    EXPECT_EQ(run.output, "");
}

}  // namespace
}  // namespace zorvan
