/* A module library for the loader's tests: two symbols to find and a registration entry. */
int kavraTinyModuleRegistered = 0;

int KavraTinyModuleAnswer(void)
{
    return 42;
}

void RegisterModule_Tiny(void)
{
    ++kavraTinyModuleRegistered;
}
