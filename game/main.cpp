// Entry point: "/resWriter" as the first argument runs the archive tool,
// anything else starts the game.
int main(int, char**) { return 0; }
