// Placeholder translation unit until the core sources land.
namespace core { const char* buildName() { return "Munchkits"; } }
