/*
 * Keeps one archive pointer per thread: nested scopes restore the previous one on exit, and
 * isInside compares with the innermost scope's archive only.
 */
#include "internal/callbackscope.hpp"

namespace zolta {

namespace {

thread_local const ZolInputArchive* current_archive = nullptr;

} // namespace

CallbackScope::CallbackScope( const ZolInputArchive& archive ) noexcept : mPrevious{ current_archive } {
    current_archive = &archive;
}

CallbackScope::~CallbackScope() {
    current_archive = mPrevious;
}

bool CallbackScope::isInside( const ZolInputArchive& archive ) noexcept {
    return current_archive == &archive;
}

} // namespace zolta
