node(1..4).
edge(1,2). edge(2,3). edge(3,4). edge(4,1). edge(1,3).
col(red). col(green). col(blue).
color(X,C) :- node(X), col(C), not other(X,C).
other(X,C) :- node(X), col(C), col(D), color(X,D), C != D.
:- edge(X,Y), col(C), color(X,C), color(Y,C).
#hide. #show color/2.
