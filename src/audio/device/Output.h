#pragma once

#include <functional>
#include <string>

namespace quorvane::audio {

class Graph;

/// What pulls a Graph: a sound-server stream, a thread clocked in real time, or an offline
/// render. The graph is the output's for as long as the output runs: one output at a time
/// renders a graph (stop one before starting another on the same graph).
///
/// Thread contract: main thread. The failure handler is called on the main thread, at most
/// once per start, when a running output stops by itself (its device went away).
class Output {
public:
    explicit Output(Graph& graph) : m_graph(graph) {}
    virtual ~Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    Graph& graph() const { return m_graph; }

    /// Starts pulling the graph. False with a plain-English *error when it cannot.
    virtual bool start(std::string* error = nullptr) = 0;
    /// Stops pulling; on return no render of the graph runs any more.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

    void setFailureHandler(std::function<void(const std::string&)> handler)
    {
        m_onFailure = std::move(handler);
    }

protected:
    /// Main thread.
    void reportFailure(const std::string& message)
    {
        if (m_onFailure)
            m_onFailure(message);
    }

private:
    Graph& m_graph;
    std::function<void(const std::string&)> m_onFailure;
};

} // namespace quorvane::audio
