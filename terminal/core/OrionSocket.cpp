/*
 * Moves Orion frames between a stream socket and its context, in steps driven by notifications.
 * OnReceive borrows an empty frame from the context, lets the reader say how many bytes to take
 * next, and hands the frame back once it is whole. OnSend pulls packed frames and writes them
 * until the queue is empty or the socket would block. Partial progress stays in the reader,
 * sendFrame_ and sent_, so a later notification resumes there.
 */
#include "terminal/core/OrionSocket.h"

#include <algorithm>
#include <climits>

#include "platform/net/SocketErrors.h"
#include "platform/net/SocketReactor.h"

namespace kestra {

namespace net = platform::net;

CROrionSocket::CROrionSocket(IOrionSocketContext* context) : context_(context)
{
    context_->SetSocket(this);
    ResetStreams(0);
}

CROrionSocket::~CROrionSocket()
{
    // Frames in hand go back while the context still knows this socket, so the context must
    // outlive it.
    ResetStreams(0);
    context_->SetSocket(nullptr);
}

void CROrionSocket::ResetStreams(int code)
{
    if (OrionReqPtr half = reader_.Reset()) context_->FrameReceived(std::move(half), true);
    if (sendFrame_) context_->FrameSent(std::move(sendFrame_), true);
    sendFrame_.reset();
    sent_ = 0;
    context_->Reset(code);
}

// Wakes an idle sender: OnSend stops on an empty queue, and a write notification normally follows
// only a send that would have blocked.
bool CROrionSocket::RequestSend() const
{
    const int handle = GetSocketHandle();
    return handle != net::INVALID_SOCKET &&
           PostNotification(static_cast<std::uintptr_t>(handle), net::MakeSelectReply(net::FD_WRITE, 0));
}

bool CROrionSocket::RequestReceive() const
{
    const int handle = GetSocketHandle();
    return handle != net::INVALID_SOCKET &&
           PostNotification(static_cast<std::uintptr_t>(handle), net::MakeSelectReply(net::FD_READ, 0));
}

void CROrionSocket::OnError(int error)
{
    Close();
    context_->OnError(error);
}

void CROrionSocket::OnClose(int error)
{
    // The peer has ended the stream: the socket goes at once, not with the
    // next connect (it would wait half-closed meanwhile).
    Close();
    context_->OnClosed(error);
}

void CROrionSocket::OnConnect(int error)
{
    if (error)
        OnError(error);
    else
        context_->OnConnected();
}

// Callers must have asked for at least one byte, because a zero result is taken as the end of the
// stream.
bool CROrionSocket::EndsTurn(int transferred)
{
    if (transferred > 0) return false;
    // Nothing moved: the stream ended, or the call failed (quietly when it
    // only would have blocked).
    if (transferred == 0)
        OnError(net::WSAECONNRESET);
    else if (net::LastSocketError() != net::WSAEWOULDBLOCK)
        OnError(net::LastSocketError());
    return true;
}

void CROrionSocket::OnReceive(int error)
{
    if (error || reader_.GetStep() == COrionFrameReader::Step::Refused) {
        OnError(error);
        return;
    }
    if (!reader_.HasFrame()) {
        OrionReqPtr frame = context_->NewReceiveFrame();
        // No byte has been taken yet, so the stream still stands at a flags byte.
        if (!frame) return;
        reader_.SetFrame(std::move(frame));
    }
    // One receive per notification: the reactor repeats the notification
    // while bytes remain.
    const int want = static_cast<int>(std::min<std::size_t>(reader_.Missing(), INT_MAX));
    // A length field of 300 in two bytes needs at least three turns, asking for 1, 2 and 300
    // bytes.
    const int got = Receive(reader_.Destination(), want, 0);
    if (EndsTurn(got)) return;
    context_->AddReceived(static_cast<std::size_t>(got));
    OrionReqPtr frame;
    switch (reader_.Commit(static_cast<std::size_t>(got), &frame)) {
    case COrionFrameReader::Result::More: break;
    case COrionFrameReader::Result::Frame: context_->FrameReceived(std::move(frame), false); break;
    case COrionFrameReader::Result::Refused: OnError(kFrameTooLarge); break;
    }
}

void CROrionSocket::OnSend(int error)
{
    if (error) {
        OnError(error);
        return;
    }
    for (;;) {
        if (!sendFrame_) {
            sendFrame_ = context_->NextToSend();
            sent_ = 0;
            if (!sendFrame_) return;
        }
        const std::size_t total = sendFrame_->GetCount();
        // An empty frame skips Send, whose zero result would fail the connection.
        if (sent_ < total) {
            const int chunk = static_cast<int>(std::min<std::size_t>(total - sent_, INT_MAX));
            const int n = Send(sendFrame_->GetReadPtr() + sent_, chunk, 0);
            if (EndsTurn(n)) return;
            context_->AddSent(static_cast<std::size_t>(n));
            sent_ += static_cast<std::size_t>(n);
        }
        if (sent_ >= total) {
            context_->FrameSent(std::move(sendFrame_), false);
            sendFrame_.reset();
        }
    }
}

}  // namespace kestra
