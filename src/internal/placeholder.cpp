// Keeps the library target non-empty until its first units land.
namespace zolta { namespace internal { void placeholder() {} } }
