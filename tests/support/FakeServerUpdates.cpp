/*
 * Builds a two-release RSS feed as one string and registers it on the fake server as a fixed GET
 * reply.
 */
#include "support/FakeServerUpdates.hpp"

#include <string>

namespace vermix::testing {

namespace {

// Both arguments go into the XML unescaped, so they must hold no markup characters such as & or <.
std::string item(const std::string& version, const std::string& date)
{
    // The std::string wrapper is needed because two C strings cannot be added; version "1.1.0"
    // gives a path ending in /downloads/vermix-1.1.0.tar.gz.
    const std::string file = std::string("https://") + kReleaseHost + "/downloads/vermix-" + version + ".tar.gz";
    return "    <item>\n"
           "      <title>Vermix " + version + "</title>\n"
           "      <pubDate>" + date + "</pubDate>\n"
           "      <sparkle:version>" + version + "</sparkle:version>\n"
           "      <sparkle:shortVersionString>" + version + "</sparkle:shortVersionString>\n"
           "      <enclosure url=\"" + file + "\" length=\"0\" type=\"application/octet-stream\"/>\n"
           "    </item>\n";
}

} // namespace

std::string releaseFeed()
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">\n"
           "  <channel>\n"
           "    <title>Vermix</title>\n"
        + item(kNewerRelease, "Mon, 02 Mar 2026 09:00:00 +0100") + item(kOlderRelease, "Mon, 01 Dec 2025 09:00:00 +0100")
        + "  </channel>\n"
          "</rss>\n";
}

void installReleaseFeed(FakeServer& server)
{
    // The body is built once here, at installation, and not per request.
    FakeReply feed;
    feed.status = 200;
    feed.body = releaseFeed();
    feed.contentType = "application/rss+xml; charset=utf-8";
    server.reply("GET", kReleaseFeedPath, std::move(feed));
}

} // namespace vermix::testing
