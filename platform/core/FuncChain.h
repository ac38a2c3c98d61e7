#pragma once
// Chains of start-up and clean-up functions: singly linked lists of static links {function, next}.
// A link is pushed at the head, so a chain runs its functions in the reverse order of pushing.
// Pushing allocates nothing and calls nothing; the functions run only when CallChain runs.
//
//   FuncChainLink*& GetMyChain();                         // head, null when empty
//   static FuncChainLink s_link(GetMyChain(), &MyInit);   // pushes at static initialisation

namespace zel {

struct FuncChainLink {
    void (*func)() = nullptr;
    FuncChainLink* next = nullptr;

    constexpr FuncChainLink() = default;
    constexpr FuncChainLink(void (*f)(), FuncChainLink* n) : func(f), next(n) {}
    // Makes the link and pushes it at the head of the chain.
    FuncChainLink(FuncChainLink*& head, void (*f)()) : func(f), next(head) { head = this; }

    // Pushes this link at the head of the chain.
    void PushOnto(FuncChainLink*& head) {
        next = head;
        head = this;
    }
};

// Runs the functions of a chain from its head; null links' functions are skipped. The next link is
// read before each function runs, so a function may not unlink its own successor. Exceptions from a
// function pass through and end the run.
inline void CallChain(FuncChainLink* head) {
    while (head) {
        FuncChainLink* next = head->next;
        if (head->func) head->func();
        head = next;
    }
}

} // namespace zel
