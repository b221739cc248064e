#ifndef ZOLTA_INTERNAL_CALLBACKSCOPE_HPP
#define ZOLTA_INTERNAL_CALLBACKSCOPE_HPP

namespace zolta {

class ZolInputArchive;

// Marks the current thread, for its lifetime, as answering the engine inside an operation on the
// archive. The operation holds the archive's lock on the thread that started it, but the engine
// may call back from threads of its own: there the archive's accessors must not wait for the
// lock, which would never come free.
class CallbackScope final {
  public:
    explicit CallbackScope( const ZolInputArchive& archive ) noexcept;
    ~CallbackScope();

    CallbackScope( const CallbackScope& ) = delete;
    CallbackScope& operator=( const CallbackScope& ) = delete;

    // Whether the current thread answers the engine for an operation on the archive.
    static bool isInside( const ZolInputArchive& archive ) noexcept;

  private:
    const ZolInputArchive* mPrevious;
};

} // namespace zolta

#endif // ZOLTA_INTERNAL_CALLBACKSCOPE_HPP
