% a path and its reachability
edge(1,2). edge(2,3). edge(3,4).
reach(X,Y) :- edge(X,Y).
node(1..4).
reach(X,Z) :- node(X), reach(X,Y), edge(Y,Z).
:- reach(X,X).
