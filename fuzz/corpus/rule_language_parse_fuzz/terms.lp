#const n = 3 * 2 - 1.
num(1..n). q(a;b;f(c,"s")).
p(X+1, X*2, X/2, X mod 2, abs(0-X), X ? 1, X ^ 3, X & 1, ~X) :- num(X).
r(-1..2). s(X) :- num(X), X != 2, X < 4, Y = X + 1, Y >= 2.
t(f(X), g(h(X),a)) :- q(X).
