#domain node(X;Y).
node(a). node(b).
link(X,Y) :- X != Y.
#hide.
#show link/2, -p(X).
#hide node(X).
