#pragma once

#include <QByteArray>
#include <QFuture>
#include <QUrl>

#include <functional>
#include <optional>

namespace pagelark {

// HTTP GET for the online services. A request succeeds only with status 200 (after following
// redirects) and a body within the size limit; every other outcome — transport error, time-out,
// cancellation, another status, an oversized body — is an absent result.
class HttpClient {
public:
    struct Options {
        int timeoutMs = 15000; // without any data arriving
        qint64 maximumBodySize = 5 * 1024 * 1024;
    };
    // Polled while a request runs; returning true aborts it.
    using CancelCheck = std::function<bool()>;

    HttpClient() = default;
    explicit HttpClient(Options options)
        : m_options(options)
    { }

    const Options& options() const { return m_options; }

    // Runs the request on the calling thread and waits for it; meant for worker threads (each
    // call has its own network access manager and event loop, so calls never share state).
    std::optional<QByteArray> get(const QUrl& url, const CancelCheck& isCancelled = {}) const;

    // The same on a worker thread; cancelling the future aborts the request.
    QFuture<std::optional<QByteArray>> fetch(const QUrl& url) const;

private:
    Options m_options;
};

} // namespace pagelark
