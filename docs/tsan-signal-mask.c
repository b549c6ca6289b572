// A suspend/restart handshake like the script runtime's collector's, against a
// thread that is busy (not in a blocking call) when the suspend signal comes.
// Without a sanitizer every round is answered; under ThreadSanitizer (clang
// 14's and 16's runtimes, GCC 12's libtsan) the worker is left with every
// signal blocked after the first round and never answers the second. With
// NOWAIT set the suspend handler returns without waiting for the restart
// signal, and every round is answered.
// Build: gcc -fsanitize=thread docs/tsan-signal-mask.c -lpthread
// (clang: add -shared-libsan, an rpath to the runtime's folder and
// cmake/KavraTsanPreinit.c)
#define _GNU_SOURCE
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

static sem_t acked;
static volatile sig_atomic_t restarted;
static volatile pid_t workerTid;
static pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;

static void onRestart(int s) {
  (void)s;
  restarted = 1;
}
static void onSuspend(int s) {
  (void)s;
  sigset_t wait;
  sigfillset(&wait);
  sigdelset(&wait, SIGUSR2);
  restarted = 0;
  sem_post(&acked);
  if (!getenv("NOWAIT"))
    while (!restarted)
      sigsuspend(&wait);
}
static void *worker(void *p) {
  (void)p;
  workerTid = syscall(SYS_gettid);
  for (;;) {
    pthread_mutex_lock(&m);
    pthread_mutex_unlock(&m);
  }
  return 0;
}
static void printMask(const char *when) {
  char path[64], line[256];
  snprintf(path, sizeof path, "/proc/self/task/%d/status", (int)workerTid);
  FILE *f = fopen(path, "r");
  while (fgets(line, sizeof line, f))
    if (!strncmp(line, "SigBlk", 6))
      printf("%s %s", when, line);
  fclose(f);
}
int main(void) {
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sigfillset(&sa.sa_mask);
  sa.sa_handler = onSuspend;
  sigaction(SIGUSR1, &sa, 0);
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = onRestart;
  sigaction(SIGUSR2, &sa, 0);
  sem_init(&acked, 0, 0);
  pthread_t t;
  pthread_create(&t, 0, worker, 0);
  while (!workerTid)
    usleep(1000);
  for (int round = 0; round < 5; ++round) {
    pthread_kill(t, SIGUSR1);
    struct timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += 5;
    if (sem_timedwait(&acked, &until) != 0) {
      printf("round %d: the worker never answered the suspend signal\n", round);
      printMask("stuck");
      return 1;
    }
    pthread_kill(t, SIGUSR2);
    usleep(100000);
    char when[32];
    snprintf(when, sizeof when, "after round %d:", round);
    printMask(when);
  }
  printf("all rounds answered\n");
  return 0;
}
