#include "platform/app.h"

int main() {
    GameMain();
    return 0;
}
