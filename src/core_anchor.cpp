// Keeps the library non-empty while subsystems are added.
namespace molvek { int core_anchor = 0; }
