/*
 * Chooses the way of writing from the kind of target and reports a failure to the sink in one
 * place. WriteWholeFile resolves the path and passes the target on; a caller that already holds a
 * resolved target goes straight to WriteTo. WriteTargetOf resolves in the same way but writes
 * nothing.
 */
#include "WholeFile.h"

#include "TargetFile.h"

namespace tcoder {

using detail::TargetKind;
using detail::WriteOutcome;

namespace detail {

bool WriteTo(TargetFile& target, const QByteArray& bytes, MessageSink& sink,
             StreamTargets streams) {
    const bool direct = streams == StreamTargets::WriteDirectly;
    // This is the answer for every branch that attempts no write: a Regular target that may not be
    // replaced, a stream or descriptor without WriteDirectly, and the kinds that are never
    // written.
    WriteOutcome outcome = WriteOutcome::CannotCreate;
    switch (target.kind()) {
    case TargetKind::New:
        outcome = target.writeNewFile(bytes);
        break;
    case TargetKind::Regular:
        if (target.mayReplace())
            outcome = target.writeNewFile(bytes);
        break;
    case TargetKind::Stream:
        if (direct)
            outcome = target.writeInto(bytes);
        break;
    case TargetKind::Descriptor:
        if (direct)
            outcome = target.writeThrough(bytes);
        break;
    case TargetKind::Unreachable:
    case TargetKind::Other:
        break;
    }
    switch (outcome) {
    case WriteOutcome::Written:
        return true;
    case WriteOutcome::CannotCreate:
        sink.failed(FileFailure::CannotCreate);
        return false;
    case WriteOutcome::CannotWrite:
        sink.failed(FileFailure::CannotWrite);
        return false;
    }
    return false;
}

} // namespace detail

bool WriteWholeFile(const FsPath& path, const QByteArray& bytes, MessageSink& sink,
                    StreamTargets streams) {
    detail::TargetFile target(path);
    return detail::WriteTo(target, bytes, sink, streams);
}

WriteTargetKey WriteTargetOf(const FsPath& path) {
    return detail::TargetFile(path).key();
}

} // namespace tcoder
