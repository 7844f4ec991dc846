// Keeps the support library non-empty.
namespace molvek { int support_anchor = 0; }
